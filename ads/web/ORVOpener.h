#pragma once
// Carries out what an ad asks for when it is clicked or when its page asks
// for an action: leaving the application for a URL, the store's product
// sheet, the in-app browser, a web-app screen or the ad expanded over the
// whole screen, a mail or message composer, an in-app purchase, the
// publisher toolbar. Before each click action the auto-click protection has
// its say; after each the slot's click URLs are pinged and the delegate
// hears whether the user stayed or left. Each message bridge owns one and
// points it at its web view, the screen to present from and the slot.
//
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/web/ORVAdScreenFactory.h"
#include "ads/web/ORVSlotProtocol.h"
#include "platform/foundation/NSURL.h"
#include "platform/services/MFMailComposeViewController.h"
#include "platform/services/MFMessageComposeViewController.h"
#include "platform/ui/UIResponder.h"
#include "platform/web/SKStoreProductViewController.h"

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

class ORVOpener : public NSObject,
                  public MFMailComposeViewControllerDelegate,
                  public MFMessageComposeViewControllerDelegate,
                  public SKStoreProductViewControllerDelegate {
 public:
  static std::shared_ptr<ORVOpener> init() { return std::make_shared<ORVOpener>(); }
  // Prefetched sheets go back to the application record, which may keep
  // them for the next opener.
  ~ORVOpener() override;
  NS_DECLARE_CLASS(ORVOpener)

  // --- gate and outcome ---
  // Whether an action may go ahead: always when not protected; when
  // protected only once the user touched the web view. A refusal is told to
  // the SDK-core page as "navigationBlocked".
  bool shouldPerformOpenAction();
  // Whether there is something to act on and a screen to present from.
  bool checkStateWithParamter(bool hasParameter) const;
  // Click pings, then the delegate hears that the action stayed in the app.
  void didOpenInApp();
  // Click pings, then the delegate hears that the action left the app.
  void didOpenExternalApp();
  // The store's product sheet is part of this platform.
  bool isInAppStoreSupported() const { return true; }

  // --- actions; each passes the gate first, and counts a click only once
  // something was shown or opened ---
  // Leaves the application for the URL after the current event; once
  // another application took it, the click pings and the slot's
  // leave-application callbacks. Addresses of the page's own content or of
  // local files, and those no application here takes, open nothing.
  void openApp(const NSURLPtr& url);
  // Loads a new store sheet for the product and shows it once the product's
  // page arrived; when it does not, the fallback opens outside.
  void openInAppStoreFallbackURLString(const std::string& productID, const NSURLPtr& fallbackURL);
  // Without waiting the prefetched sheet shows at once (no pings, no
  // delegate call); with waiting as openInAppStoreFallbackURLString.
  void openInAppStoreWithProductIDFallbackURLStringShouldWaitForFetch(const std::string& productID,
                                                                     const NSURLPtr& fallbackURL, bool shouldWaitForFetch);
  // This opener's prefetched sheet for the product, else one the
  // application record kept, else a new one that starts loading. No gate.
  std::shared_ptr<SKStoreProductViewController> fetchInAppStoreForProductID(const std::string& productID);
  // Hands the purchase to the slot; a full-screen ad screen presenting the
  // ad then goes.
  void openInAppPurchaseQuantityReportingURLStringFormats(const std::string& productID, long quantity,
                                                          const std::vector<std::string>& reportingURLStringFormats);
  void openBrowserToURLSupportedOrientations(const NSURLPtr& url, long orientations);
  void openWebAppSupportedOrientationsUsingCustomClose(const NSURLPtr& url, long orientations, bool useCustomClose);
  void openWebAppWithHTMLSupportedOrientationsUsingCustomClose(const std::shared_ptr<NSString>& html,
                                                               long orientations, bool useCustomClose);
  // The ad's own web view over the whole screen; nothing when the presenter
  // is a full-screen ad screen already.
  void expandToWebAppWithSupportedOrientationsUsingCustomClose(long orientations, bool useCustomClose);
  // "mailto:" address with optional "cc", "bcc", "subject" and "body".
  void openEmailComposer(const NSURLPtr& url);
  // "sms:" address: numbers separated by ",", optional "body".
  void openSmsComposer(const NSURLPtr& url);
  // Presents the composer, and once it is shown the click counts as leaving
  // the application; while the presenter is a full-screen ad screen that
  // has not appeared yet, tries again every 0.25 s.
  void presentComposerController(const std::shared_ptr<UIViewController>& composer);
  // The publisher toolbar for the ad unit (the slot's when none is given)
  // with the ad's HTML, in place of whatever the presenter shows. It passes
  // the gate like every action, but counts no click and tells the delegate
  // nothing: it is the publisher's, not the ad's.
  void openPublisherToolbarWithAdContent(const std::optional<std::string>& adUnitID, const std::string& adContent);

  // A web-app screen with the orientations, the slot and the custom-close
  // choice, around the web view or with one of its own for none; nothing
  // without a screen factory.
  std::shared_ptr<ORVOpenedWebAppScreen> overlayWithWebViewOrientationsUsingCustomClose(
      const std::shared_ptr<ORVWebView>& webView, long orientations, bool useCustomClose);

  // --- composer and store sheet delegates: the presenter takes them down ---
  void mailComposeControllerDidFinishWithResult(const std::shared_ptr<MFMailComposeViewController>& controller,
                                                MFMailComposeResult result, const NSErrorPtr& error) override;
  void messageComposeViewControllerDidFinishWithResult(const std::shared_ptr<MFMessageComposeViewController>& controller,
                                                       MessageComposeResult result) override;
  void productViewControllerDidFinish(const std::shared_ptr<SKStoreProductViewController>& controller) override;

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
  // Whether the frame whose navigation is being decided may open anything:
  // not one its page sandboxed without leave to open windows or to navigate
  // its top. While it may not, every action is refused as an untouched one is.
  bool navigatingFrameMayOpen() const { return navigatingFrameMayOpen_; }
  void setNavigatingFrameMayOpen(bool mayOpen) { navigatingFrameMayOpen_ = mayOpen; }
  const std::optional<std::string>& navigationURL() const { return navigationURL_; }
  void setNavigationURL(std::optional<std::string> url) { navigationURL_ = std::move(url); }
  const std::map<std::string, std::shared_ptr<SKStoreProductViewController>>& cachedStoreProductViewController() const {
    return cachedStoreProductViewController_;
  }

 private:
  void didOpen();
  void tellSDKCorePageNavigationBlocked() const;
  std::shared_ptr<UIViewController> presenter() const;
  // The screen factory, or nothing (logged) when the screens are not there.
  static std::shared_ptr<ORVAdScreenFactory> screenFactory();
  // Shows a screen the opener made; the click counts once it comes up.
  void presentOpenedScreen(const std::shared_ptr<ORVOpenedAdScreen>& screen);
  // One screen over the presenter at a time: while the presenter, or the
  // container it fills, shows a screen (or brings one up or takes one down)
  // an action that would show another builds nothing.
  bool presenterShowsAScreen() const;
  void didLeaveForURL();
  void dismissPresentedScreen();

  bool didOpenAnotherApplication_ = false;
  bool autoClickProtected_ = false;
  bool navigatingFrameMayOpen_ = true;
  std::weak_ptr<UIResponder> viewController_;
  NSURLPtr referringURL_;
  std::weak_ptr<ORVWebView> webView_;
  std::weak_ptr<ORVSlotProtocol> slot_;
  std::weak_ptr<ORVOpenerDelegate> delegate_;
  std::optional<std::string> navigationURL_;
  std::map<std::string, std::shared_ptr<SKStoreProductViewController>> cachedStoreProductViewController_;
};
