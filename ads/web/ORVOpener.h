#pragma once
// Carries out what an ad asks for when it is clicked: leaving the
// application for a URL, the in-app browser, composers, the publisher
// toolbar. Each message bridge owns one and points it at its web view, the
// screen to present from and the slot.
//
// Only the operations the message bridge, its handlers and the banner's
// click road call are here so far, with the least behaviour they need.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "ads/web/ORVSlotProtocol.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIResponder.h"

class ORVWebView;

class ORVOpenerDelegate {
 public:
  virtual ~ORVOpenerDelegate() = default;
  // An action showed something inside the application.
  virtual void didOpenInApplication() = 0;
  // An action left the application.
  virtual void didLeaveApplication() = 0;
};

// Orientations a click-through screen may take.
enum ORVOpenerOrientation : long {
  ORVOpenerOrientationAny = 1,
  ORVOpenerOrientationPortrait = 2,
  ORVOpenerOrientationLandscape = 3,
};

class ORVOpener : public NSObject {
 public:
  static std::shared_ptr<ORVOpener> init() { return std::make_shared<ORVOpener>(); }
  NS_DECLARE_CLASS(ORVOpener)

  // Whether an action may go ahead. An opener that serves a web view acts
  // only once the user has touched that view, protected or not: a creative
  // cannot open anything by script alone. Without a web view (a screen's own
  // button) it acts unless auto-click protection is on.
  bool shouldPerformOpenAction();
  // Whether there is something to act on and a screen to present from.
  bool checkStateWithParamter(bool hasParameter) const;

  // Leaves the application for the URL, after the click pings and the
  // slot's leave-application callbacks.
  void openApp(const NSURLPtr& url);
  // The in-app browser on the URL.
  void openBrowserToURLSupportedOrientations(const NSURLPtr& url, long orientations);
  void openEmailComposer(const NSURLPtr& url);
  void openSmsComposer(const NSURLPtr& url);
  // The publisher toolbar for the ad unit (the slot's when none is given)
  // with the ad's HTML.
  void openPublisherToolbarWithAdContent(const std::optional<std::string>& adUnitID, const std::string& adContent);

  // --- properties ---
  bool didOpenAnotherApplication() const { return didOpenAnotherApplication_; }
  void setDidOpenAnotherApplication(bool opened) { didOpenAnotherApplication_ = opened; }
  bool isAutoClickProtected() const { return autoClickProtected_; }
  void setAutoClickProtected(bool isProtected) { autoClickProtected_ = isProtected; }
  std::shared_ptr<UIResponder> viewController() const { return viewController_.lock(); }
  void setViewController(const std::shared_ptr<UIResponder>& controller) { viewController_ = controller; }
  const NSURLPtr& referringURL() const { return referringURL_; }
  void setReferringURL(NSURLPtr url) { referringURL_ = std::move(url); }
  std::shared_ptr<ORVWebView> webView() const { return webView_.lock(); }
  void setWebView(const std::shared_ptr<ORVWebView>& webView) { webView_ = webView; }
  std::shared_ptr<ORVSlotProtocol> slot() const { return slot_.lock(); }
  void setSlot(const std::shared_ptr<ORVSlotProtocol>& slot) { slot_ = slot; }
  std::shared_ptr<ORVOpenerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ORVOpenerDelegate>& delegate) { delegate_ = delegate; }
  const std::optional<std::string>& navigationURL() const { return navigationURL_; }
  void setNavigationURL(std::optional<std::string> url) { navigationURL_ = std::move(url); }

 private:
  // Click pings, then the delegate hears of it.
  void didOpen();
  void didOpenExternalApp();

  bool didOpenAnotherApplication_ = false;
  bool autoClickProtected_ = false;
  std::weak_ptr<UIResponder> viewController_;
  NSURLPtr referringURL_;
  std::weak_ptr<ORVWebView> webView_;
  std::weak_ptr<ORVSlotProtocol> slot_;
  std::weak_ptr<ORVOpenerDelegate> delegate_;
  std::optional<std::string> navigationURL_;
};
