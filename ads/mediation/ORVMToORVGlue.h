#pragma once
// Joins one ad slot to its mediation manager: checks that the type the slot
// asks for agrees with the mediation response, turns the manager's results
// and the networks' full-screen events into the slot's own events, and
// answers the adapters' targeting and timing questions from the slot.
//
// The slot owns its glue and is held weakly. A slot that also implements
// ORVMTargetingSource answers the adapters' targeting questions. Main thread
// only.

#include <memory>

#include "ads/mediation/ORVMAdManager.h"
#include "ads/mediation/ORVMConfig.h"
#include "ads/mediation/ORVMDelegate.h"
#include "ads/web/ORVSlotProtocol.h"

class ORVMTargetingSource;

class ORVMToORVGlue : public NSObject, public ORVMDelegate {
 public:
  // Creates its manager and becomes the manager's delegate.
  static std::shared_ptr<ORVMToORVGlue> init();
  ~ORVMToORVGlue() override;
  NS_DECLARE_CLASS(ORVMToORVGlue)

  std::shared_ptr<ORVSlotProtocol> slot() const { return slot_.lock(); }
  void setSlot(const std::shared_ptr<ORVSlotProtocol>& slot) { slot_ = slot; }
  // The interstitial object a mediated network delivered, while it lives.
  id mediatedInterstitial() const { return mediatedInterstitial_.lock(); }
  void setMediatedInterstitial(const id& interstitial) { mediatedInterstitial_ = interstitial; }
  const std::shared_ptr<ORVMAdManager>& mediationManager() const { return mediationManager_; }
  const std::shared_ptr<ORVMConfig>& mediationConfig() const { return mediationConfig_; }
  void setMediationConfig(const std::shared_ptr<ORVMConfig>& config) { mediationConfig_ = config; }

  // Starts the waterfall when the requested type agrees with the response's;
  // otherwise fails the slot (with its reload timer) and asks no network.
  void requestAdWithTypeMediationConfig(const std::shared_ptr<ORVMAdType>& adType,
                                        const std::shared_ptr<ORVMConfig>& config);
  bool hasConsistentMediationConfigForAdType(const std::shared_ptr<ORVMAdType>& adType);
  // Whether the banner network on show took the new banner size in place.
  bool changeAdTypeTo(const std::shared_ptr<ORVMAdType>& adType);
  void presentInterstitialFromRootViewController(const std::shared_ptr<UIViewController>& controller);
  // Ends the waterfall under way; nothing more reaches the slot from it.
  void cancel();

  // --- ORVMDelegate ---
  std::shared_ptr<UIViewController> viewControllerForPresentingModalView() override;
  void orvmDidReceiveAd(const std::shared_ptr<UIView>& view) override;
  void orvmDidReceiveInterstitial(const id& interstitial) override;
  void orvmDidFailToReceiveAdWithError(const std::shared_ptr<NSError>& error) override;
  void orvmBannerAdRefreshFailedWithError(const std::shared_ptr<NSError>& error) override;
  void orvmWillPresentFullScreenModal() override;
  void orvmWillDismissFullScreenModal() override;
  void orvmDidDismissFullScreenModal() override;
  void orvmWillPresentInterstitial() override { orvmWillPresentFullScreenModal(); }
  void orvmWillDismissInterstitial() override { orvmWillDismissFullScreenModal(); }
  void orvmDidDismissInterstitial() override { orvmDidDismissFullScreenModal(); }
  void orvmWillLeaveApplication() override;
  bool orvmTestMode() override;
  id networkExtrasFor(const std::string& extrasClassName) override;
  long long userGender() override;
  std::shared_ptr<NSDate> userBirthday() override;
  std::shared_ptr<ORVLocation> userLocation() override;
  std::shared_ptr<NSArray> userKeywords() override;
  std::shared_ptr<NSNumber> childDirectedTreatment() override;
  void startTimingAdapter() override;
  void resetTimingAdapters() override;
  void endTimingAdapterWithExitCode(long long exitCode) override;
  std::optional<std::string> adapterDurationsParameter() override;
  std::optional<std::string> adapterExitCodesParameter() override;

 private:
  std::shared_ptr<ORVMTargetingSource> targeting() const;
  std::shared_ptr<ORVSlotStatistics> slotStats() const;
  void failSlot(long long code, const std::string& message);

  std::weak_ptr<ORVSlotProtocol> slot_;
  std::weak_ptr<NSObject> mediatedInterstitial_;
  std::shared_ptr<ORVMAdManager> mediationManager_;
  std::shared_ptr<ORVMConfig> mediationConfig_;
};
