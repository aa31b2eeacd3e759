/*
 * Takes an ad web view through its time on a full screen. The factory adopts a given web view or
 * makes one; the first viewWillAppear composes the views, installs the screen's own web view
 * delegate and starts any kept load. Presentation and dismissal split on the transparent setting:
 * an opaque screen uses the base class, a transparent one is put over the key window.
 * relinquishScreen tells the page, gives a borrowed web view its saved state back and leaves the
 * rest to the base.
 */
#include "ads/screens/ORVWebAppViewController.h"

#include "ads/screens/ORVIntrinsicImages.h"
#include "ads/web/ORVWebAppWebViewDelegate.h"
#include "platform/net/NSURLRequest.h"
#include "platform/ui/UIGraphicsImageContext.h"

namespace {

constexpr CGFloat kMRAIDCloseButtonSize = 50;
constexpr CGFloat kCloseButtonSize = 32;
constexpr double kCloseButtonFadeDuration = 0.2;

// A still image of what the view shows now.
UIImagePtr stillImageOf(UIView& view) {
  // A view without area has nothing to draw, so there is no picture.
  CGSize size = view.bounds().size;
  if (size.width <= 0 || size.height <= 0) return nullptr;
  // Not opaque, so transparent parts stay transparent; scale 0 means the scale of the device's
  // screen.
  UIGraphicsBeginImageContextWithOptions(size, false, 0);
  view.renderInContext(UIGraphicsGetCurrentContext());
  UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

}  // namespace

std::shared_ptr<ORVWebAppViewController> ORVWebAppViewController::initWithWebViewForInterstitial(
    const std::shared_ptr<ORVWebView>& webView, const std::shared_ptr<ORVScreenInterstitial>& interstitial) {
  auto screen = std::make_shared<ORVWebAppViewController>();
  // A given web view alone makes the screen expandable, whether or not an interstitial comes with
  // it. It is left untouched until the first appearance, while one made here gets its screen at
  // once.
  if (webView) {
    screen->webView_ = webView;
    screen->isExpandable_ = true;
  } else {
    screen->webView_ = ORVWebView::initWithFrame(screen->view()->bounds());
    screen->webView_->setViewController(screen);
  }
  screen->interstitial_ = interstitial;
  return screen;
}

ORVWebAppViewController::~ORVWebAppViewController() {
  // The web view holds its screen and delegate weakly: both read as gone now.
  if (webViewDelegate_) webViewDelegate_->opener()->setSlot(nullptr);
  // The superview holds the picture too, so dropping the pointer alone would leave it on the page.
  if (renderedBanner_) renderedBanner_->removeFromSuperview();
}

std::shared_ptr<ORVSlotProtocol> ORVWebAppViewController::interstitialSlot() const {
  auto interstitial = interstitial_.lock();
  return interstitial ? interstitial->interstitialSlot() : nullptr;
}

bool ORVWebAppViewController::isPresented() const {
  // The loaded check comes first because asking for the view would load it. The superview test
  // serves both ways of presenting.
  return isViewLoaded() && const_cast<ORVWebAppViewController*>(this)->view()->superview() != nullptr;
}

void ORVWebAppViewController::load(const NSURLPtr& url) {
  if (!url) return;
  if (webView_) {
    webView_->loadRequest(NSURLRequest::requestWithURL(url));
  } else {
    URLToLoad_ = url;
  }
}

void ORVWebAppViewController::loadHTMLBaseURL(const std::shared_ptr<NSString>& html, const NSURLPtr& baseURL) {
  if (!html) return;
  if (webView_) {
    webView_->loadHTMLString(html->str(), baseURL);
  } else {
    HTMLToLoad_ = html;
    HTMLBaseURLToLoad_ = baseURL;
  }
}

bool ORVWebAppViewController::slotShowsMRAIDAd() const {
  auto slot = this->slot();
  return slot && slot->webViewShowsMRAIDAd();
}

// For a content frame of 320 x 480 at the origin, an MRAID ad gets its button at x 270, any other
// ad at x 0.
CGRect ORVWebAppViewController::closeButtonFrameForContentFrame(CGRect contentFrame) const {
  if (slotShowsMRAIDAd()) {
    return CGRectMake(contentFrame.origin.x + contentFrame.size.width - kMRAIDCloseButtonSize, contentFrame.origin.y,
                      kMRAIDCloseButtonSize, kMRAIDCloseButtonSize);
  }
  return CGRectMake(contentFrame.origin.x, contentFrame.origin.y, kCloseButtonSize, kCloseButtonSize);
}

void ORVWebAppViewController::setUseCustomClose(bool useCustomClose) {
  useCustomClose_ = useCustomClose;
  // Before the first appearance there is no button yet; setUpOnFirstAppearance applies the stored
  // flag. Custom close takes away only the image: the button stays in place and still closes the
  // screen.
  if (!closeButton_) return;
  closeButton_->setImage(useCustomClose ? nullptr : ORVIntrinsicImages::sharedInstance()->closeButton(),
                         UIControlStateNormal);
}

// The permission lives in the web view's delegate, not here: without a delegate of the expected
// type it reads as false and setting it does nothing.
bool ORVWebAppViewController::allowFileAccess() const {
  auto delegate = webView_ ? std::dynamic_pointer_cast<ORVWebViewDelegate>(webView_->delegate()) : nullptr;
  return delegate && delegate->allowFileAccess();
}

void ORVWebAppViewController::setAllowFileAccess(bool allow) {
  auto delegate = webView_ ? std::dynamic_pointer_cast<ORVWebViewDelegate>(webView_->delegate()) : nullptr;
  if (delegate) delegate->setAllowFileAccess(allow);
}

void ORVWebAppViewController::viewWillAppear(bool animated) {
  ORVViewController::viewWillAppear(animated);
  // The platform can call this again when a screen that covered this one goes away. The views are
  // composed once, but the slot hears of each appearance.
  if (!viewHasAppeared_) {
    viewHasAppeared_ = true;
    setUpOnFirstAppearance();
  }
  if (auto slot = this->slot()) slot->interstitialViewWillAppear();
}

void ORVWebAppViewController::setUpOnFirstAppearance() {
  if (isExpandable_) takeOverGivenWebView();

  closeButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
  closeButton_->setImage(ORVIntrinsicImages::sharedInstance()->closeButton(), UIControlStateNormal);
  closeButton_->setEnabled(true);
  closeButton_->setAccessibilityLabel("Close Advertisement");
  closeButton_->setIsAccessibilityElement(true);

  if (displayingAsTransparentInterstitial_) {
    composeTransparentInterstitialViewsForPresentation();
  } else {
    auto view = this->view();
    webView_->setFrame(view->bounds());
    webView_->setHidden(false);
    view->addSubview(webView_);
    // Added after the web view, so that it lies above it and gets the taps.
    view->addSubview(closeButton_);
  }
  // Placed from the web view's frame, so the web view must have been laid out by one of the
  // branches above.
  closeButton_->setFrame(closeButtonFrameForContentFrame(webView_->frame()));

  // The delegate goes in before the load starts, so that it hears of the load from its beginning.
  installWebViewDelegate();
  loadPending();
  if (displayingAsTransparentInterstitial_) animateTransparentInterstitialPresentation();
  closeButton_->addTarget(self<ORVWebAppViewController>(), &ORVWebAppViewController::relinquishScreen,
                          UIControlEventTouchUpInside);
  if (useCustomClose_) closeButton_->setImage(nullptr, UIControlStateNormal);
}

void ORVWebAppViewController::takeOverGivenWebView() {
  // Saved before anything below changes the web view, since relinquishScreen restores from it.
  webView_->saveState();
  webView_->setViewController(self<ORVWebAppViewController>());
  // The picture takes the web view's place in the banner's superview. Frame, image and superview
  // all have to be read before the web view is removed.
  renderedBanner_ = std::make_shared<UIImageView>(webView_->frame());
  renderedBanner_->setImage(stillImageOf(*webView_));
  if (UIView* superview = webView_->superview()) superview->addSubview(renderedBanner_);
  webView_->removeFromSuperview();
  webView_->reset();
  webView_->notifyOfSdkEvent("expanding");
}

void ORVWebAppViewController::installWebViewDelegate() {
  auto self = this->self<ORVWebAppViewController>();
  webViewDelegate_ = ORVWebAppWebViewDelegate::initWithWebAppViewController(self);
  webViewDelegate_->opener()->setSlot(slot());
  if (displayingAsTransparentInterstitial_) webViewDelegate_->opener()->setDelegate(self);
  // Read before setDelegate replaces it: the file-access permission moves over to the new
  // delegate, and is off if there was no delegate to copy from.
  auto previous = std::dynamic_pointer_cast<ORVWebViewDelegate>(webView_->delegate());
  webViewDelegate_->setAllowFileAccess(previous && previous->allowFileAccess());
  webView_->setDelegate(webViewDelegate_);
}

void ORVWebAppViewController::loadPending() {
  // A kept URL wins over kept HTML; what was loaded is forgotten, so it is not loaded twice.
  if (URLToLoad_) {
    webView_->loadRequest(NSURLRequest::requestWithURL(URLToLoad_));
    URLToLoad_.reset();
  } else if (HTMLToLoad_) {
    webView_->loadHTMLString(HTMLToLoad_->str(), HTMLBaseURLToLoad_);
    HTMLToLoad_.reset();
    HTMLBaseURLToLoad_.reset();
  }
}

void ORVWebAppViewController::viewDidAppear(bool animated) {
  ORVViewController::viewDidAppear(animated);
  webView_->forceRotateToOrientation(interfaceOrientation());
  if (webViewDelegate_) webViewDelegate_->setPendingOnShow(true);
}

void ORVWebAppViewController::viewWillDisappear(bool animated) {
  ORVViewController::viewWillDisappear(animated);
  if (auto slot = this->slot()) slot->interstitialViewWillDisappear();
}

void ORVWebAppViewController::viewDidDisappear(bool animated) {
  ORVViewController::viewDidDisappear(animated);
  // Sent only after relinquishScreen began a collapse, not when another screen merely covers this
  // one.
  if (isCollapsing_) webView_->notifyOfSdkEvent("collapsed");
}

void ORVWebAppViewController::relinquishScreen() {
  // Checked here as well as in the base, because a second close would otherwise notify the page
  // and restore the web view again.
  if (!wasPresentedFromViewController()) return;
  // The base lets go of the screen's hold on itself; this reference keeps the object alive until
  // the method returns.
  auto keep = self<ORVWebAppViewController>();
  webView_->notifyOfSdkEvent("onhide");
  if (isExpandable_) {
    isCollapsing_ = true;
    webView_->restoreState();
  }
  ORVViewController::relinquishScreen();
}

bool ORVWebAppViewController::shouldDismissOnAppClose() {
  // A web view of the screen's own that has loaded nothing yet is not worth coming back to.
  if (!isExpandable_ && !(webViewDelegate_ && webViewDelegate_->hasLoadedAtLeastOnce())) return true;
  auto opener = webViewDelegate_ ? webViewDelegate_->opener() : nullptr;
  // One return is forgiven for each opened application: the flag is cleared and the screen stays,
  // and the next return without another opening dismisses it.
  if (opener && opener->didOpenAnotherApplication()) {
    opener->setDidOpenAnotherApplication(false);
    return false;
  }
  return true;
}

void ORVWebAppViewController::presentFrom(const std::shared_ptr<UIViewController>& presenter) {
  hostViewController_ = presenter;
  if (transparentInterstitial_) {
    // Records how the screen was really shown, so dismiss takes the matching way out even if the
    // setting changes later. It must be set before presenting, as the first appearance chooses its
    // layout by it.
    displayingAsTransparentInterstitial_ = true;
    presentOverKeyWindow();
    return;
  }
  ORVViewController::presentFrom(presenter);
}

void ORVWebAppViewController::dismiss() {
  hostViewController_.reset();
  if (displayingAsTransparentInterstitial_) {
    dismissTransparentInterstitial();
    return;
  }
  ORVViewController::dismiss();
}

void ORVWebAppViewController::hideStatusBar() {
  // Hiding and restoring ask the same setting, so it has to keep its value while the screen is up,
  // or a hidden bar would not come back.
  if (!transparentInterstitial_) ORVViewController::hideStatusBar();
}

void ORVWebAppViewController::restoreStatusBar() {
  if (!transparentInterstitial_) ORVViewController::restoreStatusBar();
}

void ORVWebAppViewController::didOpenInApplication() {
  if (displayingAsTransparentInterstitial_) dismiss();
}

void ORVWebAppViewController::willRotateToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) {
  ORVViewController::willRotateToInterfaceOrientation(orientation, duration);
  // Only the MRAID button hangs on the right edge and has to move with the width; the top-left one
  // stays visible.
  if (!slotShowsMRAIDAd() || !closeButton_) return;
  auto button = closeButton_;
  UIView::animateWithDuration(kCloseButtonFadeDuration, [button] { button->setAlpha(0); });
}

void ORVWebAppViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation fromOrientation) {
  ORVViewController::didRotateFromInterfaceOrientation(fromOrientation);
  if (slotShowsMRAIDAd() && closeButton_) {
    CGRect frame = closeButton_->frame();
    // On a web view now 480 wide the button moves to x 430. Its y is kept, and it fades back in at
    // the new place.
    frame.origin.x = webView_->frame().size.width - kMRAIDCloseButtonSize;
    closeButton_->setFrame(frame);
    auto button = closeButton_;
    UIView::animateWithDuration(kCloseButtonFadeDuration, [button] { button->setAlpha(1); });
  }
  webView_->didRotateToOrientation(interfaceOrientation());
}
