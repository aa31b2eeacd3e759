#pragma once
// The application's banner advertisement as its screens place it: the
// standard 320 x 50 size along the bottom edge of the screen's view, for the
// application's ad unit, with the screen as delegate and root view
// controller; and the log line of each outcome of its loads.

#include <memory>

#include "ads/slot/ORVBannerView.h"
#include "ads/slot/ORVRequest.h"
#include "platform/foundation/NSError.h"
#include "platform/ui/UIViewController.h"

// The ad unit of every banner of the application.
inline constexpr const char* kBannerAdUnitID = "ov-app-pub-4817290365518024/6152093847";

// Adds the banner to the screen's view and asks it for an ad with the request.
std::shared_ptr<ORVBannerView> addBottomBanner(const std::shared_ptr<UIViewController>& screen,
                                               const std::shared_ptr<ORVBannerViewDelegate>& delegate,
                                               const std::shared_ptr<ORVRequest>& request);

// The same for a screen that is its banner's delegate.
template <class Screen>
std::shared_ptr<ORVBannerView> addBottomBanner(const std::shared_ptr<Screen>& screen,
                                               const std::shared_ptr<ORVRequest>& request) {
  return addBottomBanner(std::static_pointer_cast<UIViewController>(screen),
                         std::static_pointer_cast<ORVBannerViewDelegate>(screen), request);
}

// "Received ad successfully"
void logBannerReceivedAd();
// "Failed to receive ad with error: %@" with the error's failure reason.
void logBannerFailedToReceiveAd(const std::shared_ptr<NSError>& error);
