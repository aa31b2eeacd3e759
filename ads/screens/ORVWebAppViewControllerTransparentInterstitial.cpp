// The transparent presentation of the web-app screen: its view goes straight
// into the application's key window over everything, with a clear
// background, so the creative's see-through parts show the application.
#include <algorithm>
#include <numbers>

#include "ads/screens/ORVWebAppViewController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr double kEntranceDuration = 0.4;
constexpr double kRotationDuration = 0.4;
constexpr double kFadeOutDuration = 0.2;

bool isLandscape(UIInterfaceOrientation orientation) {
  return orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight;
}

// The application frame turned the way the interface is.
CGSize webViewSizeFor(CGRect applicationFrame, UIInterfaceOrientation orientation) {
  CGSize size = applicationFrame.size;
  // The application frame does not turn with the interface here, so 300 by 480 in landscape
  // becomes 480 by 300.
  return isLandscape(orientation) ? CGSizeMake(size.height, size.width) : size;
}

UIInterfaceOrientation statusBarOrientation() {
  return UIApplication::sharedApplication()->statusBarOrientation();
}

}  // namespace

CGRect ORVWebAppViewController::frameOfSizeCenteredInFrame(CGSize size, CGRect frame) {
  // Half of each difference is taken off every side, so a size larger than the frame gives
  // negative insets and sticks out evenly: a 480 square in a 300 by 480 frame insets by -90 and 0
  // and starts at x -90.
  return CGRectInset(frame, (frame.size.width - size.width) / 2, (frame.size.height - size.height) / 2);
}

CGAffineTransform ORVWebAppViewController::transformForOrientation(UIInterfaceOrientation orientation) {
  switch (orientation) {
    case UIInterfaceOrientationPortraitUpsideDown:
      return CGAffineTransformMakeRotation(std::numbers::pi);
    case UIInterfaceOrientationLandscapeRight:
      return CGAffineTransformMakeRotation(std::numbers::pi / 2);
    case UIInterfaceOrientationLandscapeLeft:
      return CGAffineTransformMakeRotation(-std::numbers::pi / 2);
    default:
      return CGAffineTransformIdentity;
  }
}

void ORVWebAppViewController::presentOverKeyWindow() {
  UIWindow* window = UIApplication::sharedApplication()->keyWindow();
  if (!window) window = UIWindow::keyWindow();
  // Without a window no appearance step is started either, so the begin and end calls stay paired.
  if (!window) return;
  // Not presented by anything: the appearance steps come from here.
  beginAppearanceTransition(true, false);
  window->addSubview(view());
  endAppearanceTransition();
}

// Needs webView_ and closeButton_ to exist, and makes the contentView_ that the entrance and
// rotation steps use.
void ORVWebAppViewController::composeTransparentInterstitialViewsForPresentation() {
  auto screen = UIScreen::mainScreen();
  const CGRect applicationFrame = screen->applicationFrame();
  const UIInterfaceOrientation orientation = statusBarOrientation();
  auto view = this->view();

  view->setOpaque(false);
  view->setBackgroundColor(UIColor::clearColor());
  webView_->setOpaque(false);
  webView_->setBackgroundColor(UIColor::clearColor());
  // Must come before the bounds are read below to centre the square.
  view->setFrame(applicationFrame);

  // A square of the screen's longer side turns within itself.
  const CGRect screenBounds = screen->bounds();
  const CGFloat side = std::max(screenBounds.size.width, screenBounds.size.height);
  contentView_ = std::make_shared<UIView>(frameOfSizeCenteredInFrame(CGSizeMake(side, side), view->bounds()));
  contentView_->setOpaque(false);
  contentView_->setBackgroundColor(UIColor::clearColor());

  // Laid out in the square's own unturned coordinates. For a 300 by 480 frame in landscape the web
  // view is 480 by 300 at (0, 90) in a 480 square, and the quarter turn below makes it cover the
  // 300 by 480 view.
  webView_->setFrame(
      frameOfSizeCenteredInFrame(webViewSizeFor(applicationFrame, orientation), contentView_->bounds()));
  webView_->setHidden(false);
  contentView_->addSubview(webView_);
  // Added after the web view so that the button lies above it.
  contentView_->addSubview(closeButton_);
  view->addSubview(contentView_);
  contentView_->setTransform(transformForOrientation(orientation));
  webView_->forceRotateToOrientation(interfaceOrientation());

  // Status bar frame changes drive the later layouts, until dismissTransparentInterstitial removes
  // this observer.
  NSNotificationCenter::defaultCenter()->addObserver(
      self<ORVWebAppViewController>(), &ORVWebAppViewController::transparentInterstitialOrientationChanged,
      UIApplicationDidChangeStatusBarFrameNotification);
}

// Slides the content in from the interface's bottom edge, starting one application frame away. The
// offsets are in the view's unturned coordinates: landscape right turns down into left, so a 300
// by 480 frame gives (-300, 0). The views must be composed first, since their place is where the
// slide ends.
void ORVWebAppViewController::animateTransparentInterstitialPresentation() {
  const CGRect applicationFrame = UIScreen::mainScreen()->applicationFrame();
  CGPoint offset = CGPointMake(0, applicationFrame.size.height);
  switch (statusBarOrientation()) {
    case UIInterfaceOrientationPortraitUpsideDown:
      offset = CGPointMake(0, -applicationFrame.size.height);
      break;
    case UIInterfaceOrientationLandscapeRight:
      offset = CGPointMake(-applicationFrame.size.width, 0);
      break;
    case UIInterfaceOrientationLandscapeLeft:
      offset = CGPointMake(applicationFrame.size.width, 0);
      break;
    default:
      break;
  }
  const CGRect place = contentView_->frame();
  contentView_->setFrame(CGRectOffset(place, offset.x, offset.y));
  auto content = contentView_;
  UIView::animateWithDuration(kEntranceDuration, [content, place] { content->setFrame(place); });
}

void ORVWebAppViewController::transparentInterstitialOrientationChanged(const NSNotificationPtr&) {
  updateTransparentInterstitialOrientation();
}

void ORVWebAppViewController::updateTransparentInterstitialOrientation() {
  const CGRect applicationFrame = UIScreen::mainScreen()->applicationFrame();
  const UIInterfaceOrientation orientation = statusBarOrientation();
  const CGAffineTransform transform = transformForOrientation(orientation);
  const CGPoint center = CGPointMake(applicationFrame.size.width / 2, applicationFrame.size.height / 2);
  // The content's bounds do not change with its transform, so this frame can be worked out before
  // the content turns.
  const CGRect webViewFrame =
      frameOfSizeCenteredInFrame(webViewSizeFor(applicationFrame, orientation), contentView_->bounds());
  const CGRect closeButtonFrame = closeButtonFrameForContentFrame(webViewFrame);

  auto view = this->view();
  auto content = contentView_;
  auto button = closeButton_;
  auto webView = webView_;
  UIView::animateWithDuration(kRotationDuration, [=] {
    view->setFrame(applicationFrame);
    // Placed by its centre because the frame of a turned view depends on its transform, while the
    // centre does not.
    content->setCenter(center);
    button->setFrame(closeButtonFrame);
    webView->setFrame(webViewFrame);
    content->setTransform(transform);
  });
  webView_->didRotateToOrientation(interfaceOrientation());
}

void ORVWebAppViewController::dismissTransparentInterstitial() {
  // Removed before the fade, so a status bar change during it starts no new layout.
  NSNotificationCenter::defaultCenter()->removeObserver(this, UIApplicationDidChangeStatusBarFrameNotification);
  // The completion holds this pointer, which keeps the controller alive until its view has left
  // the window.
  auto self = this->self<ORVWebAppViewController>();
  auto webView = webView_;
  UIView::animateWithDuration(
      kFadeOutDuration, [webView] { webView->setAlpha(0); },
      [self](bool) {
        self->beginAppearanceTransition(false, false);
        self->view()->removeFromSuperview();
        self->endAppearanceTransition();
      });
  // Cleared as soon as the fade is started, not when the view is gone.
  displayingAsTransparentInterstitial_ = false;
}
