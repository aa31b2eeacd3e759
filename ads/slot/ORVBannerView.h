#pragma once
// The public banner advertisement: a view the publisher places in its
// layout, gives an ad unit identifier, a root view controller and a
// delegate, and asks to load a request. Its slot does all requesting,
// rendering and refreshing; the banner shows the slot's ad view, keeps the
// slot's ad type in step with its own frame, answers the slot's owner
// questions and turns the slot's events into delegate calls.
//
// Made with one of the static `init...` operations, which answer nothing for
// a size that cannot be shown. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ads/slot/ORVAdSize.h"
#include "ads/slot/ORVBannerViewDelegate.h"
#include "ads/slot/ORVInAppPurchase.h"
#include "ads/slot/ORVRequest.h"
#include "ads/slot/ORVSlot.h"
#include "ads/slot/ORVSlotAdEventDelegate.h"
#include "ads/slot/ORVSlotDelegate.h"
#include "ads/web/ORVBannerViewProtocol.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

// The slot asks its owner for `frame` and `bounds` under the names of the
// view's own geometry, with answers it may go without. A view cannot answer
// both under one name, so the banner answers the slot through these two.
class ORVSlotDelegateWithGeometry : public ORVSlotDelegate {
 public:
  std::optional<CGRect> frame() const final { return ownerFrame(); }
  std::optional<CGRect> bounds() const final { return ownerBounds(); }

 protected:
  virtual CGRect ownerFrame() const = 0;
  virtual CGRect ownerBounds() const = 0;
};

class ORVBannerView : public UIView,
                      public ORVSlotDelegateWithGeometry,
                      public ORVSlotAdEventDelegate,
                      public ORVBannerViewProtocol {
 public:
  // Nothing, after a publisher log line, for a size that is not valid.
  static std::shared_ptr<ORVBannerView> initWithAdSize(ORVAdSize adSize);
  // As initWithAdSize, placed at the origin.
  static std::shared_ptr<ORVBannerView> initWithAdSizeOrigin(ORVAdSize adSize, CGPoint origin);
  // Nothing, silently, for a size that is not valid.
  static std::shared_ptr<ORVBannerView> initWithFrameAdSize(CGRect frame, ORVAdSize adSize);
  // The ad size is the standard or custom size of the frame's size.
  static std::shared_ptr<ORVBannerView> initWithFrame(CGRect frame);
  // A custom 0 x 0 banner.
  static std::shared_ptr<ORVBannerView> init() { return initWithFrame(CGRectZero); }
  ~ORVBannerView() override;
  NS_DECLARE_CLASS(ORVBannerView)

  using UIView::bounds;
  using UIView::frame;

  // --- publisher operations ---
  // Fails at once, through the delegate, without a root view controller;
  // a missing request counts as an empty one.
  void loadRequest(const std::shared_ptr<ORVRequest>& request);
  std::optional<std::string> adUnitID() const override;
  void setAdUnitID(const std::optional<std::string>& adUnitID);
  std::shared_ptr<UIViewController> rootViewController() const override { return rootViewController_.lock(); }
  // Also becomes the screen of the slot's web view and of a mediated banner.
  void setRootViewController(const std::shared_ptr<UIViewController>& controller);
  std::shared_ptr<ORVBannerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ORVBannerViewDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<ORVInAppPurchaseDelegate> inAppPurchaseDelegate() const override {
    return inAppPurchaseDelegate_.lock();
  }
  void setInAppPurchaseDelegate(const std::shared_ptr<ORVInAppPurchaseDelegate>& delegate) {
    inAppPurchaseDelegate_ = delegate;
  }
  // The size of the slot's ad type; all zero when it has none.
  ORVAdSize adSize() const;
  // Resizes the banner and loads its current request again.
  void setAdSize(ORVAdSize adSize);
  bool hasAutoRefreshed() const;
  // The ad view while the slot shows a mediated network's ad, else nothing.
  UIViewPtr mediatedAdView() const;
  std::optional<std::string> adNetworkClassName() const;
  std::shared_ptr<ORVWebView> webView() const;
  const UIViewPtr& adView() const { return adView_; }
  // Replaces the ad view shown as a subview.
  void setAdView(const UIViewPtr& view);
  const std::shared_ptr<ORVSlot>& slot() const { return slot_; }
  bool createdOnMediationRequest() const override { return createdOnMediationRequest_; }
  void setCreatedOnMediationRequest(bool created) { createdOnMediationRequest_ = created; }

  // --- view overrides ---
  // A new size turns into the matching ad size and reloads.
  void setFrame(CGRect frame) override;
  void setBounds(CGRect bounds) override;
  CGSize intrinsicContentSize() const;
  // Any alpha but 0 shows the banner fully.
  void setAlpha(CGFloat alpha) override;
  void willMoveToWindow(UIWindow* newWindow) override;

  // --- owner answers to the slot ---
  bool slotShouldReloadCurrentRequest(ORVSlot* slot) override;
  std::shared_ptr<NSDictionary> coordinatesOfContentInScreen(const std::shared_ptr<UIScreen>& screen) override;
  UIViewPtr swipeToViewControllerView() override;
  void slotDidReceiveAdView(ORVSlot* slot, const UIViewPtr& view) override;
  // An equal size is ignored, an invalid one logged and ignored; otherwise
  // the banner takes the size and gives the slot a banner type for it.
  void setAdSizeAndReload(ORVAdSize adSize, bool reload) override;

  // --- ad events from the slot, each one delegate call ---
  void slotFinishedLoadingAdContent(ORVSlot* slot) override;
  void slotDidFailToLoadAdContentWithError(ORVSlot* slot, const std::shared_ptr<NSError>& error) override;
  void slotWillPresentScreen(ORVSlot* slot) override;
  void slotWillDismissScreen(ORVSlot* slot) override;
  void slotDidDismissScreen(ORVSlot* slot) override;
  void slotWillLeaveApplication(ORVSlot* slot) override;

 protected:
  explicit ORVBannerView(CGRect frame) : UIView(frame) {}
  // Makes the slot and shows its web view; needs the view to be shared.
  void commonInitialization(ORVAdSize adSize);

  // The initializers above, for a subclass View that befriends this class:
  // each makes a View the way its namesake makes a banner view.
  template <class View>
  static std::shared_ptr<View> makeWithAdSize(ORVAdSize adSize) {
    if (!ORVAdSizeIsValid(adSize)) {
      logInvalidAdSize(adSize);
      return nullptr;
    }
    return makeWithFrameAdSize<View>(CGRectZero, adSize);
  }
  template <class View>
  static std::shared_ptr<View> makeWithAdSizeOrigin(ORVAdSize adSize, CGPoint origin) {
    auto view = makeWithAdSize<View>(adSize);
    if (view) view->setFrame(CGRect{origin, view->frame().size});
    return view;
  }
  template <class View>
  static std::shared_ptr<View> makeWithFrameAdSize(CGRect frame, ORVAdSize adSize) {
    if (!ORVAdSizeIsValid(adSize)) return nullptr;
    std::shared_ptr<View> view(new View(frame));
    view->commonInitialization(adSize);
    return view;
  }
  template <class View>
  static std::shared_ptr<View> makeWithFrame(CGRect frame) {
    return makeWithFrameAdSize<View>(frame, ORVAdSizeFromCGSize(frame.size));
  }
  static void logInvalidAdSize(ORVAdSize adSize);

  CGRect ownerFrame() const override { return frame(); }
  CGRect ownerBounds() const override { return bounds(); }

 private:
  // Calls the delegate, when there is one, at once on the main thread.
  void tellDelegate(const std::function<void(ORVBannerViewDelegate&, const std::shared_ptr<ORVBannerView>&)>& call);

  bool createdOnMediationRequest_ = false;
  std::weak_ptr<UIViewController> rootViewController_;
  std::weak_ptr<ORVBannerViewDelegate> delegate_;
  std::weak_ptr<ORVInAppPurchaseDelegate> inAppPurchaseDelegate_;
  UIViewPtr adView_;
  std::shared_ptr<ORVSlot> slot_;
};
