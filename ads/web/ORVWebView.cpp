/*
 * Sets up the web view creatives run in and keeps its state in step with the page and the screen.
 * initWithFrame creates the object first and then runs setUpAfterCreation, which makes the gesture
 * and applies reset. loadHTMLString clears the load flag that the delegate sets later, and
 * notifyOfSdkEvent depends on that flag. saveState and restoreState form a pair around a move to
 * another screen, and the debug dialog runs from handleGesture to alertViewClickedButtonAtIndex.
 */
#include "ads/web/ORVWebView.h"

#include "ads/foundation/ORVAdURLStash.h"
#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVNotificationCenter.h"
#include "ads/web/ORVSDKVersion.h"
#include "ads/web/internal/BadAdReportFiler.h"
#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/services/UIPasteboard.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UITouch.h"

namespace {

constexpr const char kNoCreativeInformation[] = "Creative information is not available";

// Button positions in the alert: "OK" is created with it and the others follow in the order
// handleGesture adds them, so the numbers and that order must change together. Copy and Report
// come last, so leaving them out moves no other button.
enum DebugDialogButton : long { kOK = 0, kPublisherToolbar = 1, kCopy = 2, kReport = 3 };

long degreesOf(long orientation) {
  switch (orientation) {
    case ORVInterfaceOrientationPortraitUpsideDown: return 180;
    case ORVInterfaceOrientationLandscapeRight: return 90;
    case ORVInterfaceOrientationLandscapeLeft: return -90;
    default: return 0;
  }
}

}  // namespace

bool ORVUIWebViewGestureDelgate::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    UIGestureRecognizer*, UIGestureRecognizer* other) {
  // Only a second recognizer of the debug gesture's own type is refused; the page's other
  // recognizers may run alongside.
  return !dynamic_cast<ORVImpressionTicketGestureRecognizer*>(other);
}

std::shared_ptr<ORVWebView> ORVWebView::initWithFrame(CGRect frame) {
  auto view = std::make_shared<ORVWebView>(frame);
  view->setUpAfterCreation();
  return view;
}

ORVWebView::ORVWebView(CGRect frame) : UIWebView(frame) {}

void ORVWebView::setUpAfterCreation() {
  gesture_ = std::make_shared<ORVImpressionTicketGestureRecognizer>();
  gestureDelegate_ = std::make_shared<ORVUIWebViewGestureDelgate>();
  gesture_->setDelegate(gestureDelegate_);
  showDebug_ = true;
  // Comes last, since createGestureRecognizer, called from reset, returns early while gesture_ is
  // null.
  reset();
}

ORVWebView::~ORVWebView() {
  setDelegate(nullptr);
  // The gesture and the alert are shared objects that can outlive the view, so both are detached
  // from their delegates here.
  if (gesture_) gesture_->setDelegate(nullptr);
  if (alertView_) alertView_->setDelegate(nullptr);
  if (URL_) ORVAdURLStash::remove(URL_);
}

void ORVWebView::reset() {
  setClipsToBounds(true);
  setScalesPageToFit(true);
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  setOpaque(false);
  setBackgroundColor(UIColor::clearColor());
  setPageBackgroundColor(0, 0, 0, 0);
  setAllowsInlineMediaPlayback(true);
  setMediaPlaybackRequiresUserAction(false);
  createGestureRecognizer();
}

// Overrides two of reset's settings, so a later reset would bring back page scaling and playback
// without a user action, yet leave the view hidden.
void ORVWebView::configureAsAdView() {
  setScalesPageToFit(false);
  setMediaPlaybackRequiresUserAction(true);
  setHidden(true);
  setScrollEnabled(true);
}

void ORVWebView::loadHTMLString(const std::string& html, const NSURLPtr& baseURL) {
  didReceiveLoadEvent_ = false;
  setURLForView(baseURL, this);
  UIWebView::loadHTMLString(html, baseURL);
}

void ORVWebView::setURLForView(const NSURLPtr& url, UIView* view) {
  // Removal goes by the old URL, so it must run before URL_ is overwritten; a null url then leaves
  // nothing registered.
  if (URL_) ORVAdURLStash::remove(URL_);
  URL_ = url;
  if (url) ORVAdURLStash::add(url, view);
}

void ORVWebView::notifyOfSdkEvent(const std::string& event) {
  if (!didReceiveLoadEvent_) return;
  auto info = NSMutableDictionary::dictionaryWithCapacity(2);
  info->setObjectForKey(NSStr(ORVSDKVersionString()), "version");
  info->setObjectForKey(NSStr(ORVDevice::deviceSubmodel()), "device");
  ORVNotificationCenter::postJSNotification(event, info, self<ORVWebView>());
}

void ORVWebView::forceRotateToOrientation(long orientation) { setHTMLWindowOrientation(orientation, true); }

void ORVWebView::didRotateToOrientation(long orientation) { setHTMLWindowOrientation(orientation, false); }

void ORVWebView::setHTMLWindowOrientation(long orientation, bool shouldDispatchOrientationChangeEvent) {
  if (orientation < ORVInterfaceOrientationPortrait || orientation > ORVInterfaceOrientationLandscapeLeft) return;
  if (orientation == orientation_) return;
  orientation_ = orientation;
  // For LandscapeLeft, 4, the getter returns -90; for Portrait, 1, it returns 0.
  std::string script =
      "window.__defineGetter__('orientation',function(){return " + std::to_string(degreesOf(orientation)) + ";});";
  // Appended after the getter, so a listener for the event already reads the new angle.
  if (shouldDispatchOrientationChangeEvent) {
    script +=
        "(function(){var event = document.createEvent('Events');event.initEvent('orientationchange', true, "
        "false);window.dispatchEvent(event);})();";
  }
  evaluateJavaScriptWithoutWaiting(script);
}

// Holds one placement: a second call before restoreState overwrites the first. The superview and
// delegate are kept alive until then, the screen is not.
void ORVWebView::saveState() {
  savedFrame_ = frame();
  savedSuperview_ = superview() ? superview()->self<UIView>() : nullptr;
  savedDelegate_ = delegate();
  viewControllerBeforeExpanded_ = viewController_;
  savedState_ = true;
}

void ORVWebView::restoreState() {
  if (!savedState_) return;
  // The superview may own the last other reference, and removing the view would then destroy it in
  // the middle of this method.
  auto keepAlive = self<ORVWebView>();
  removeFromSuperview();
  setFrame(savedFrame_);
  savedFrame_ = CGRectZero;
  if (savedSuperview_) savedSuperview_->addSubview(keepAlive);
  savedSuperview_.reset();
  setDelegate(savedDelegate_);
  savedDelegate_.reset();
  viewController_ = viewControllerBeforeExpanded_;
  viewControllerBeforeExpanded_.reset();
  savedState_ = false;
}

UIViewPtr ORVWebView::hitTest(CGPoint point, UIEvent* event) {
  // The mark is made whether or not the hit test finds a view, and it stays until setTouched
  // clears it.
  if (!event || event->type() == UIEventTypeTouches) touched_ = true;
  return UIWebView::hitTest(point, event);
}

void ORVWebView::createGestureRecognizer() {
  if (!gesture_) return;
  gesture_->removeTarget(this);  // a second reset installs it once
  gesture_->addTarget(self<ORVWebView>(), &ORVWebView::handleGesture);
  addGestureRecognizer(gesture_);
}

void ORVWebView::handleGesture(UIGestureRecognizer*) {
  if (!showDebug_) return;
  auto alert = std::make_shared<UIAlertView>("Debug Creative Info", adDebugDialog_.value_or(kNoCreativeInformation),
                                             self<ORVWebView>(), "OK");
  alert->addButtonWithTitle("Publisher Toolbar");
  if (adDebugDialog_) {
    alert->addButtonWithTitle("Copy");
    alert->addButtonWithTitle("Report");
  }
  alertView_ = alert;
  alert->show();
}

void ORVWebView::alertViewClickedButtonAtIndex(UIAlertView*, long buttonIndex) {
  if (buttonIndex == kPublisherToolbar) {
    // Opening the toolbar is left to the delegate, which recognises this URL; the returned
    // decision is ignored because nothing is to be loaded here.
    if (auto webDelegate = delegate()) {
      auto request = NSURLRequest::requestWithURL(NSURL::URLWithString(kORVPublisherToolbarURLString));
      webDelegate->webViewShouldStartLoadWithRequest(self<ORVWebView>(), request, UIWebViewNavigationTypeOther);
    }
  }
  if (!adDebugDialog_ || adDebugDialog_->empty()) return;
  if (buttonIndex == kCopy) UIPasteboard::generalPasteboard()->setString(*adDebugDialog_);
  if (buttonIndex == kReport) reportBadAd(*adDebugDialog_);
}

void ORVWebView::reportBadAd(const std::string& text) { fileBadAdReport(text); }

std::shared_ptr<ORVBrowserWebView> ORVBrowserWebView::initWithFrame(CGRect frame) {
  auto view = std::make_shared<ORVBrowserWebView>(frame);
  view->setUpAfterCreation();
  return view;
}

namespace {

// The browser screen lives in a library above this one, so it is known
// here only through the class registry.
bool isBrowserScreen(const std::shared_ptr<UIResponder>& controller) {
  return controller && controller->isKindOfClass(NSClassFromString("ORVBrowserViewController"));
}

}  // namespace

void ORVBrowserWebView::setViewController(const std::shared_ptr<UIResponder>& controller) {
  // Null fails the test too, so the screen cannot be cleared through this setter.
  if (isBrowserScreen(controller)) ORVWebView::setViewController(controller);
}

std::shared_ptr<UIResponder> ORVBrowserWebView::browserViewController() const {
  auto controller = viewController();
  return isBrowserScreen(controller) ? controller : nullptr;
}
