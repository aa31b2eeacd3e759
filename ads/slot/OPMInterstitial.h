#pragma once
// An interstitial that also takes the creative's app events and can hand an
// ad's raw HTML to the application to render itself. An interstitial the
// application renders is never presented by it. Made with `init`. Main
// thread only.

#include <memory>
#include <optional>
#include <string>

#include "ads/slot/OPMRawHTMLAdDelegate.h"
#include "ads/slot/OPMRawHTMLInterstitialViewDelegate.h"
#include "ads/slot/ORVAppEventDelegate.h"
#include "ads/slot/ORVInterstitial.h"

class OPMInterstitial : public ORVInterstitial, public OPMRawHTMLAdDelegate {
 public:
  static std::shared_ptr<OPMInterstitial> init() { return make<OPMInterstitial>(); }
  NS_DECLARE_CLASS(OPMInterstitial)

  std::shared_ptr<ORVAppEventDelegate> appEventDelegate() const { return appEventDelegate_.lock(); }
  void setAppEventDelegate(const std::shared_ptr<ORVAppEventDelegate>& delegate) { appEventDelegate_ = delegate; }
  std::shared_ptr<OPMRawHTMLInterstitialViewDelegate> rawHTMLInterstitialDelegate() const {
    return rawHTMLInterstitialDelegate_.lock();
  }
  void setRawHTMLInterstitialDelegate(const std::shared_ptr<OPMRawHTMLInterstitialViewDelegate>& delegate) {
    rawHTMLInterstitialDelegate_ = delegate;
  }
  // The latest custom-rendering decision, unless the application set it
  // since.
  bool isCustomAdRenderingEnabled() const { return customAdRenderingEnabled_; }
  void setCustomAdRenderingEnabled(bool enabled) { customAdRenderingEnabled_ = enabled; }

  // Only logs while the application renders the ad itself.
  void presentFromRootViewController(const std::shared_ptr<UIViewController>& rootViewController) override;

  // --- owner answers to the slot ---
  void slotDidReceiveAppEventWithInfo(ORVSlot* slot, const std::string& name,
                                      const std::optional<std::string>& info) override;
  bool slotShouldUseCustomRenderingForAd(ORVSlot* slot, const std::shared_ptr<ORVAd>& ad) override;

  // --- reports from a raw HTML ad this interstitial handed over ---
  void recordClick() override;
  void recordCustomAdImpression() override;
  void finishedRenderingAdView(const UIViewPtr& view) override;

 private:
  friend class ORVInterstitial;
  OPMInterstitial() = default;
  bool decideCustomRendering(const std::shared_ptr<ORVAd>& ad);

  std::weak_ptr<ORVAppEventDelegate> appEventDelegate_;
  std::weak_ptr<OPMRawHTMLInterstitialViewDelegate> rawHTMLInterstitialDelegate_;
  bool customAdRenderingEnabled_ = false;
};
