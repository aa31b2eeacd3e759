#pragma once
// The full-screen screen that shows an ad web view under a close button: an
// interstitial (the slot's own web view), an expanded banner (the banner's
// web view, given back on close) or a web app (a web view of its own).
// Main thread only.

#include <memory>
#include <string>

#include "ads/screens/ORVScreenInterstitial.h"
#include "ads/screens/ORVViewController.h"
#include "ads/web/ORVOpener.h"
#include "ads/web/ORVWebView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"

class ORVWebAppWebViewDelegate;

class ORVWebAppViewController : public ORVViewController,
                                public ORVWebAppScreenProtocol,
                                public ORVOpenedWebAppScreen,
                                public ORVOpenerDelegate {
 public:
  // With a web view the screen shows it and gives it back when it closes;
  // without one it makes its own. The interstitial is held weakly.
  static std::shared_ptr<ORVWebAppViewController> initWithWebViewForInterstitial(
      const std::shared_ptr<ORVWebView>& webView, const std::shared_ptr<ORVScreenInterstitial>& interstitial);
  static std::shared_ptr<ORVWebAppViewController> initWithWebView(const std::shared_ptr<ORVWebView>& webView) {
    return initWithWebViewForInterstitial(webView, nullptr);
  }
  static std::shared_ptr<ORVWebAppViewController> init() { return initWithWebViewForInterstitial(nullptr, nullptr); }
  ~ORVWebAppViewController() override;
  NS_DECLARE_CLASS(ORVWebAppViewController)

  // Nothing for no URL; kept until the screen has a web view.
  void load(const NSURLPtr& url) override;
  // Nothing for no HTML; kept until the screen has a web view.
  void loadHTMLBaseURL(const std::shared_ptr<NSString>& html, const NSURLPtr& baseURL) override;
  // An MRAID ad's close button is 50 x 50 at the top right, any other 32 x 32
  // at the top left.
  CGRect closeButtonFrameForContentFrame(CGRect contentFrame) const;

  // --- ORVWebAppScreenProtocol ---
  bool useCustomClose() const override { return useCustomClose_; }
  void setUseCustomClose(bool useCustomClose) override;
  bool transparentInterstitial() const override { return transparentInterstitial_; }
  void setTransparentInterstitial(bool transparent) override { transparentInterstitial_ = transparent; }
  std::shared_ptr<UIViewController> hostViewController() const override { return hostViewController_; }
  std::shared_ptr<ORVSlotProtocol> interstitialSlot() const override;
  bool isPresented() const override;

  // --- ORVOpenerDelegate ---
  // Shown transparently, the screen goes once the opener showed something.
  void didOpenInApplication() override;
  void didLeaveApplication() override {}

  std::shared_ptr<ORVWebView> webView() const override { return webView_; }
  std::shared_ptr<ORVScreenInterstitial> interstitial() const { return interstitial_.lock(); }
  bool isExpandable() const { return isExpandable_; }
  bool isCollapsing() const { return isCollapsing_; }
  bool displayingAsTransparentInterstitial() const { return displayingAsTransparentInterstitial_; }
  const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }
  // The rotating square that carries the web view and the close button of a
  // transparent screen; nothing for an opaque one.
  const UIViewPtr& contentView() const { return contentView_; }
  const std::shared_ptr<UIImageView>& renderedBanner() const { return renderedBanner_; }
  const std::shared_ptr<ORVWebAppWebViewDelegate>& webViewDelegate() const { return webViewDelegate_; }
  // The file-access permission of the web view's current delegate.
  bool allowFileAccess() const;
  void setAllowFileAccess(bool allow);

  // --- overrides of the base screen ---
  void relinquishScreen() override;
  bool shouldDismissOnAppClose() override;
  void presentFrom(const std::shared_ptr<UIViewController>& presenter) override;
  void dismiss() override;
  // A transparent screen leaves the status bar as the application has it.
  void hideStatusBar() override;
  void restoreStatusBar() override;
  using ORVViewController::viewDidAppear;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void willRotateToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) override;
  void didRotateFromInterfaceOrientation(UIInterfaceOrientation fromOrientation) override;

  // --- transparent presentation over the application's key window ---
  void composeTransparentInterstitialViewsForPresentation();
  // Slides the creative in from the edge below the user's view.
  void animateTransparentInterstitialPresentation();
  void transparentInterstitialOrientationChanged(const NSNotificationPtr& notification);
  void updateTransparentInterstitialOrientation();
  // A rectangle of the size with the frame's centre.
  static CGRect frameOfSizeCenteredInFrame(CGSize size, CGRect frame);
  static CGAffineTransform transformForOrientation(UIInterfaceOrientation orientation);

 private:
  void presentOverKeyWindow();
  // Fades the web view out, then takes the screen's view out of the window.
  void dismissTransparentInterstitial();
  // The one-time composition of the first appearance.
  void setUpOnFirstAppearance();
  void takeOverGivenWebView();
  void installWebViewDelegate();
  void loadPending();
  bool slotShowsMRAIDAd() const;

  bool useCustomClose_ = false;
  bool transparentInterstitial_ = false;
  bool viewHasAppeared_ = false;
  bool isExpandable_ = false;
  bool isCollapsing_ = false;
  bool displayingAsTransparentInterstitial_ = false;
  std::shared_ptr<ORVWebView> webView_;
  std::shared_ptr<UIViewController> hostViewController_;
  std::shared_ptr<UIImageView> renderedBanner_;
  NSURLPtr URLToLoad_;
  std::shared_ptr<NSString> HTMLToLoad_;
  NSURLPtr HTMLBaseURLToLoad_;
  std::shared_ptr<ORVWebAppWebViewDelegate> webViewDelegate_;
  std::shared_ptr<UIButton> closeButton_;
  UIViewPtr contentView_;
  std::weak_ptr<ORVScreenInterstitial> interstitial_;
};
