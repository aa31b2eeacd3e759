#pragma once
// The slot's calls into the pieces it owns but that live in their own
// classes: its web view's delegate, the mediation glue, the fetcher and the
// shared click trackers. Each call does nothing for a missing object.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/slot/ORVAdType.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIViewController.h"

class ORVAdFetcher;
class ORVBannerWebViewDelegate;
class ORVMToORVGlue;
class ORVSlot;
class ORVWebView;

namespace ORVSlotCollaborators {

// A new ad web-view delegate for the slot, made the web view's delegate.
std::shared_ptr<ORVBannerWebViewDelegate> attachBannerWebViewDelegate(const std::shared_ptr<ORVSlot>& slot,
                                                                      ORVWebView& webView);
// Its opener stops calling back.
void detachOpener(const std::shared_ptr<ORVBannerWebViewDelegate>& delegate);

// A new glue that holds the slot weakly.
std::shared_ptr<ORVMToORVGlue> makeGlue(const std::shared_ptr<ORVSlot>& slot);
void clearGlueSlot(const std::shared_ptr<ORVMToORVGlue>& glue);
void cancelGlue(const std::shared_ptr<ORVMToORVGlue>& glue);
// Whether the mediated network changed its size in place.
bool glueChangeAdTypeTo(const std::shared_ptr<ORVMToORVGlue>& glue, const std::shared_ptr<ORVAdType>& adType);
// The adapter class of the network that delivered the ad on display.
std::optional<std::string> glueDeliveringAdapterClassName(const std::shared_ptr<ORVMToORVGlue>& glue);
void gluePresentInterstitial(const std::shared_ptr<ORVMToORVGlue>& glue,
                             const std::shared_ptr<UIViewController>& controller);
id glueMediatedInterstitial(const std::shared_ptr<ORVMToORVGlue>& glue);

void cancelFetcher(const std::shared_ptr<ORVAdFetcher>& fetcher);

// A new delegate for an ad that carries another network's script, watching
// for the passback URL, made the web view's delegate.
std::shared_ptr<ORVBannerWebViewDelegate> attachAdNetworkJavaScriptWebViewDelegate(const std::shared_ptr<ORVSlot>& slot,
                                                                                   ORVWebView& webView,
                                                                                   const NSURLPtr& passbackURL);
// Whether the delegate is one made for a script ad.
bool watchesForPassback(const std::shared_ptr<ORVBannerWebViewDelegate>& delegate);
// Whether the delegate's opener refuses navigations without a user's click.
bool isAutoClickProtected(const std::shared_ptr<ORVBannerWebViewDelegate>& delegate);
void setAutoClickProtected(const std::shared_ptr<ORVBannerWebViewDelegate>& delegate);

// Asks the shared SDK-core controller for the slot's ad URL.
void buildAdURL(const std::shared_ptr<ORVSlot>& slot);

// Pings each URL once through the shared click trackers.
void trackURLs(const std::vector<NSURLPtr>& urls);

}  // namespace ORVSlotCollaborators
