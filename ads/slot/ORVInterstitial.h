#pragma once
// The public full-screen advertisement. The publisher makes one, gives it an
// ad unit identifier and a delegate, loads a request, waits for the ad and
// presents it once from a view controller of its own; after that one
// presentation every load or presentation fails with the already-used error.
// Its slot does the requesting and rendering; its web-app screen shows the
// slot's web view. The app-open road instead covers the application's window
// with a start image until the ad is there (ORVInterstitialAppController).
//
// Made with `init`. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "ads/screens/ORVScreenInterstitial.h"
#include "ads/screens/ORVWebAppViewController.h"
#include "ads/slot/ORVInAppPurchase.h"
#include "ads/slot/ORVInterstitialDelegate.h"
#include "ads/slot/ORVRequest.h"
#include "ads/slot/ORVSlot.h"
#include "ads/slot/ORVSlotAdEventDelegate.h"
#include "ads/slot/ORVSlotDelegate.h"
#include "platform/foundation/NSNotification.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

class ORVInterstitial : public NSObject,
                        public ORVSlotAdEventDelegate,
                        public ORVSlotDelegate,
                        public ORVScreenInterstitial {
 public:
  static std::shared_ptr<ORVInterstitial> init();
  ~ORVInterstitial() override;
  NS_DECLARE_CLASS(ORVInterstitial)

  // --- publisher operations ---
  std::optional<std::string> adUnitID() const { return slot_->adUnitID(); }
  void setAdUnitID(const std::optional<std::string>& adUnitID) { slot_->setAdUnitID(adUnitID); }
  std::shared_ptr<ORVInterstitialDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ORVInterstitialDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<ORVInAppPurchaseDelegate> inAppPurchaseDelegate() const override {
    return inAppPurchaseDelegate_.lock();
  }
  void setInAppPurchaseDelegate(const std::shared_ptr<ORVInAppPurchaseDelegate>& delegate) {
    inAppPurchaseDelegate_ = delegate;
  }
  // Once used, fails with the already-used error instead of loading.
  void loadRequest(const std::shared_ptr<ORVRequest>& request);
  // The slot holds a valid ad.
  bool isReady() const;
  // Logs and does nothing before the ad is ready; fails with the
  // already-used error after an earlier presentation.
  virtual void presentFromRootViewController(const std::shared_ptr<UIViewController>& rootViewController);
  // Covers the window with the image and shows the ad as soon as it is
  // there, or gives the window back when it does not come in time.
  void loadAndDisplayRequestUsingWindowInitialImage(const std::shared_ptr<ORVRequest>& request,
                                                    const std::shared_ptr<UIWindow>& window,
                                                    const UIImagePtr& initialImage);
  std::optional<std::string> adNetworkClassName() const { return slot_->adNetworkClassName(); }

  bool hasBeenUsed() const { return hasBeenUsed_; }
  void setHasBeenUsed(bool used) { hasBeenUsed_ = used; }
  const std::shared_ptr<ORVRequest>& request() const { return request_; }
  void setRequest(const std::shared_ptr<ORVRequest>& request) { request_ = request; }
  const std::shared_ptr<ORVWebAppViewController>& viewController() const { return viewController_; }
  void setViewController(const std::shared_ptr<ORVWebAppViewController>& controller) { viewController_ = controller; }
  const std::shared_ptr<ORVSlot>& slot() const { return slot_; }
  void setSlot(const std::shared_ptr<ORVSlot>& slot) { slot_ = slot; }
  // The app-open controller served before the delegate; it sets nothing
  // here once it stops listening.
  const std::shared_ptr<ORVInterstitialDelegate>& interstitialAppController() const {
    return interstitialAppController_;
  }
  void setInterstitialAppController(const std::shared_ptr<ORVInterstitialDelegate>& controller) {
    interstitialAppController_ = controller;
  }

  // --- for the app-open controller ---
  // Stops for good.
  void cancel() { slot_->cancelPendingAndFutureActions(); }
  // Logs the error and lets the slot fail with it; the delegates hear of it.
  void sendInterstitialError(const std::shared_ptr<NSError>& error);

  // --- owner answers to the slot ---
  // An interstitial never refreshes.
  bool slotShouldReloadCurrentRequest(ORVSlot*) override { return false; }
  std::shared_ptr<NSDictionary> coordinatesOfContentInScreen(const std::shared_ptr<UIScreen>& screen) override;

  // --- ad events from the slot, each one delegate call ---
  void slotFinishedLoadingAdContent(ORVSlot* slot) override;
  void slotDidFailToLoadAdContentWithError(ORVSlot* slot, const std::shared_ptr<NSError>& error) override;
  void slotWillPresentScreen(ORVSlot* slot) override;
  void slotWillDismissScreen(ORVSlot* slot) override;
  void slotDidDismissScreen(ORVSlot* slot) override;
  void slotWillLeaveApplication(ORVSlot* slot) override;

  // --- ORVScreenInterstitial ---
  std::shared_ptr<ORVSlotProtocol> interstitialSlot() const override { return slot_; }

 protected:
  ORVInterstitial() = default;
  // Makes an interstitial of class T, which befriends this class, as `init`
  // makes one.
  template <class T>
  static std::shared_ptr<T> make() {
    std::shared_ptr<T> interstitial(new T());
    interstitial->commonInitialization();
    return interstitial;
  }

 private:
  // Gives the interstitial its slot and screen; needs it to be shared.
  void commonInitialization();
  void sendInterstitialUsageError();
  bool canPresentFullScreen();
  void hasPresentedFullScreen() { hasBeenUsed_ = true; }
  // A click, a form or an "open" message of the slot's page: a load under
  // way stops and fails; a ready ad is left as it is.
  void webAction(const NSNotificationPtr& notification);
  // The app-open controller first, then the publisher's delegate.
  void tellDelegates(void (ORVInterstitialDelegate::*call)(const std::shared_ptr<ORVInterstitial>&));

  bool hasBeenUsed_ = false;
  std::weak_ptr<ORVInterstitialDelegate> delegate_;
  std::weak_ptr<ORVInAppPurchaseDelegate> inAppPurchaseDelegate_;
  std::shared_ptr<ORVInterstitialDelegate> interstitialAppController_;
  std::shared_ptr<ORVRequest> request_;
  std::shared_ptr<ORVWebAppViewController> viewController_;
  std::shared_ptr<ORVSlot> slot_;
};
