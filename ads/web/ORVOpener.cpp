/*
 * Runs an ad's click actions and reports their outcome. An action first passes the gate in
 * shouldPerformOpenAction(), then checks what it needs to act and present, shows its screen or
 * hands over the URL, and only then pings the slot and tells the delegate. The web view,
 * presenting controller, slot and delegate are held weakly and locked at each use, so any of them
 * can be gone by the time a step runs. Work put off to the main queue holds the opener itself
 * strongly.
 */
#include "ads/web/ORVOpener.h"

#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVNotificationCenter.h"
#include "ads/web/ORVAdScreenProtocols.h"
#include "ads/web/ORVSDKCoreController.h"
#include "ads/web/ORVWebView.h"
#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/ui/UIApplication.h"

namespace {

// Addresses of the page's own content or of this machine's files: an ad has
// nothing to hand them to, and a local file must not leave through an ad.
bool namesPageOrLocalContent(const NSURL& url) {
  // Lower-casing lets "JavaScript" match "javascript". A URL without a scheme becomes "" and
  // matches none of these, so canOpenURL in openApp decides about it.
  const std::string scheme = asciiLowercased(url.scheme().value_or(""));
  return scheme == "file" || scheme == "javascript" || scheme == "data" || scheme == "about" || scheme == "blob";
}

}  // namespace

ORVOpener::~ORVOpener() {
  // Leaves early so that an opener that never cached a sheet does not touch the shared application
  // record while it is being destroyed.
  if (cachedStoreProductViewController_.empty()) return;
  auto application = ORVApplication::sharedApplication();
  for (const auto& [productID, sheet] : cachedStoreProductViewController_) {
    application->finishedUsingStoreProductViewController(sheet, productID);
  }
}

bool ORVOpener::shouldPerformOpenAction() {
  // The frame's permission is tested before the touch, so a touched view does not help a frame
  // that may not open. With protection on, a web view that is already gone counts as untouched.
  // Asking is not free of effects: a refusal posts a notification, so call this once an action is
  // really wanted, not as a plain query.
  if (navigatingFrameMayOpen_) {
    if (!autoClickProtected_) return true;
    auto view = webView();
    if (view && view->touched()) return true;
  }
  tellSDKCorePageNavigationBlocked();
  return false;
}

void ORVOpener::tellSDKCorePageNavigationBlocked() const {
  auto blocked = NSMutableDictionary::dictionary();
  // Keys are set only for values that exist, so the page must be ready for either to be missing.
  if (auto view = webView(); view && view->adDebugDialog()) blocked->setObjectForKey(NSStr(*view->adDebugDialog()), "debugDialog");
  if (navigationURL_) blocked->setObjectForKey(NSStr(*navigationURL_), "navigationURL");
  auto page = ORVSDKCoreController::sharedInstance()->activeSDKCoreWebView();
  ORVNotificationCenter::postJSNotification("navigationBlocked", blocked, page ? page->webView() : nullptr);
}

// The controller is held weakly, so this turns false once the presenting screen is destroyed, even
// if it was set earlier.
bool ORVOpener::checkStateWithParamter(bool hasParameter) const { return hasParameter && viewController(); }

std::shared_ptr<UIViewController> ORVOpener::presenter() const {
  // Null both when the responder is gone and when it is a responder other than a view controller;
  // a true checkStateWithParamter() therefore does not promise a presenter.
  return std::dynamic_pointer_cast<UIViewController>(viewController());
}

void ORVOpener::didOpen() {
  if (auto slot = this->slot()) slot->pingClickURLs();
}

void ORVOpener::didOpenInApp() {
  didOpen();
  if (auto delegate = this->delegate()) delegate->didOpenInApplication();
}

void ORVOpener::didOpenExternalApp() {
  didOpen();
  if (auto delegate = this->delegate()) delegate->didLeaveApplication();
}

void ORVOpener::openApp(const NSURLPtr& url) {
  // The gate comes before the null test, so a refused action is reported to the SDK-core page even
  // when it carried no URL.
  if (!shouldPerformOpenAction() || !url) return;
  if (namesPageOrLocalContent(*url) || !UIApplication::sharedApplication()->canOpenURL(url)) return;
  // After the current event, as the platform would switch applications. The
  // click counts, and the slot hears that the user leaves, only once the
  // URL has gone to another application.
  auto self = this->self<ORVOpener>();
  // The block holds the opener strongly, so the click can still be counted if its owner lets go of
  // it before the queue runs.
  NSOperationQueue::mainQueue()->addOperationWithBlock([self, url] {
    if (UIApplication::sharedApplication()->openURL(url)) self->didLeaveForURL();
  });
}

void ORVOpener::didLeaveForURL() {
  // Pings and the delegate come first, then the slot's two callbacks. The flag is set between
  // them, so code run by willLeaveAppDueToClick() already sees didOpenAnotherApplication() as
  // true, while code run by adWillLeaveApplication() sees its earlier value. The local pointer
  // keeps the slot alive across both callbacks.
  didOpenExternalApp();
  auto slot = this->slot();
  if (slot) slot->adWillLeaveApplication();
  didOpenAnotherApplication_ = true;
  if (slot) slot->willLeaveAppDueToClick();
}

bool ORVOpener::presenterShowsAScreen() const {
  // Climbs through the parents because a screen may be presented by the container and not by the
  // child. With presenter P inside container C, a screen shown by C is found on the second pass.
  // Without a presenter the loop does not run and the answer is false.
  for (auto controller = presenter(); controller; controller = controller->parentViewController()) {
    if (controller->presentedViewController()) return true;
  }
  return false;
}

void ORVOpener::openInAppPurchaseQuantityReportingURLStringFormats(
    const std::string& productID, long quantity, const std::vector<std::string>& reportingURLStringFormats) {
  if (!shouldPerformOpenAction()) return;
  // The slot gets the purchase before the click is pinged. If the slot is gone, the purchase and
  // the pings are dropped, yet the delegate still hears of an action inside the application.
  if (auto slot = this->slot()) slot->didReceiveInAppPurchase(productID, quantity, reportingURLStringFormats);
  didOpenInApp();
  // The purchase takes over from the ad's screen.
  if (auto screen = std::dynamic_pointer_cast<ORVAdScreenProtocol>(viewController())) screen->relinquishScreen();
}

std::shared_ptr<ORVAdScreenFactory> ORVOpener::screenFactory() {
  auto factory = ORVAdScreenFactory::installedFactory();
  if (!factory) ORVMacros::pubLog("No full-screen ad screens are available. Cannot open the ad's screen.");
  return factory;
}

void ORVOpener::openBrowserToURLSupportedOrientations(const NSURLPtr& url, long orientations) {
  // The order matters: only a refusal by the gate is told to the SDK-core page, while a missing
  // URL, a missing controller or a screen already showing ends the action silently.
  if (!shouldPerformOpenAction() || !checkStateWithParamter(url != nullptr) || presenterShowsAScreen()) return;
  auto factory = screenFactory();
  if (!factory) return;
  auto browser = factory->makeBrowser();
  browser->setSupportedOrientations(orientations);
  browser->setSlot(slot());
  browser->loadReferringURL(url, referringURL_);
  presentOpenedScreen(browser);
}

std::shared_ptr<ORVOpenedWebAppScreen> ORVOpener::overlayWithWebViewOrientationsUsingCustomClose(
    const std::shared_ptr<ORVWebView>& webView, long orientations, bool useCustomClose) {
  auto factory = screenFactory();
  if (!factory) return nullptr;
  auto screen = factory->makeWebApp(webView);
  screen->setSupportedOrientations(orientations);
  screen->setSlot(slot());
  screen->setUseCustomClose(useCustomClose);
  return screen;
}

void ORVOpener::presentOpenedScreen(const std::shared_ptr<ORVOpenedAdScreen>& screen) {
  screen->presentFromViewController(presenter());
  // The screen is asked after the attempt, since presenting may come to nothing; in that case
  // neither pings nor the delegate call follow.
  if (screen->isShownOrComingUp()) didOpenInApp();
}

void ORVOpener::openWebAppSupportedOrientationsUsingCustomClose(const NSURLPtr& url, long orientations,
                                                                bool useCustomClose) {
  if (!shouldPerformOpenAction() || !checkStateWithParamter(url != nullptr) || presenterShowsAScreen()) return;
  auto screen = overlayWithWebViewOrientationsUsingCustomClose(nullptr, orientations, useCustomClose);
  if (!screen) return;
  screen->load(url);
  presentOpenedScreen(screen);
}

void ORVOpener::openWebAppWithHTMLSupportedOrientationsUsingCustomClose(const std::shared_ptr<NSString>& html,
                                                                        long orientations, bool useCustomClose) {
  if (!shouldPerformOpenAction() || !checkStateWithParamter(html != nullptr) || presenterShowsAScreen()) return;
  auto screen = overlayWithWebViewOrientationsUsingCustomClose(nullptr, orientations, useCustomClose);
  if (!screen) return;
  screen->loadHTMLBaseURL(html, nullptr);
  presentOpenedScreen(screen);
}

void ORVOpener::expandToWebAppWithSupportedOrientationsUsingCustomClose(long orientations, bool useCustomClose) {
  if (!shouldPerformOpenAction()) return;
  auto view = webView();
  if (!checkStateWithParamter(view != nullptr) || presenterShowsAScreen()) return;
  // An ad already shown full screen has nowhere further to expand.
  if (std::dynamic_pointer_cast<ORVAdScreenProtocol>(viewController())) return;
  // The ad's live web view is handed over, so no load follows here, unlike the two web-app
  // openers, which pass null and then load their content.
  auto screen = overlayWithWebViewOrientationsUsingCustomClose(view, orientations, useCustomClose);
  if (!screen) return;
  presentOpenedScreen(screen);
}

void ORVOpener::openPublisherToolbarWithAdContent(const std::optional<std::string>& adUnitID,
                                                  const std::string& adContent) {
  if (!shouldPerformOpenAction()) return;
  auto factory = screenFactory();
  if (!factory) return;
  std::optional<std::string> unit = adUnitID;
  // Only an absent ID falls back to the slot's. An ID that is present but empty is used as given.
  if (!unit) {
    if (auto slot = this->slot()) unit = slot->adUnitID();
  }
  auto toolbar = factory->makePublisherToolbar(adContent, unit);
  auto presenter = this->presenter();
  // Looks at the presenter alone, not at its containers. The toolbar waits for the completion
  // block because the presenter is occupied until the dismissal ends; the captures keep both alive
  // until then.
  if (presenter && presenter->presentedViewController()) {
    // One screen over the presenter at a time: the toolbar takes the place
    // of what it shows.
    presenter->dismissViewControllerAnimated(true, [toolbar, presenter] { toolbar->presentFromViewController(presenter); });
    return;
  }
  toolbar->presentFromViewController(presenter);
}

void ORVOpener::dismissPresentedScreen() {
  // Shared by the mail, message and store sheet callbacks, which ignore the result they are given:
  // sent, cancelled and failed all end the same way. The presenter then asks to be first responder
  // again.
  auto presenter = this->presenter();
  if (!presenter) return;
  presenter->dismissViewControllerAnimated(true);
  presenter->becomeFirstResponder();
}

void ORVOpener::mailComposeControllerDidFinishWithResult(const std::shared_ptr<MFMailComposeViewController>&,
                                                         MFMailComposeResult, const NSErrorPtr&) {
  dismissPresentedScreen();
}

void ORVOpener::messageComposeViewControllerDidFinishWithResult(const std::shared_ptr<MFMessageComposeViewController>&,
                                                                MessageComposeResult) {
  dismissPresentedScreen();
}

void ORVOpener::productViewControllerDidFinish(const std::shared_ptr<SKStoreProductViewController>&) {
  dismissPresentedScreen();
}
