#pragma once
// A banner view that also takes the creative's app events, a set of sizes
// the server may choose among, manual impressions, and ads the application
// renders itself from their raw HTML. Made with the banner view's
// initializers, which here make an OPMBannerView. Main thread only.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/slot/OPMRawHTMLAdDelegate.h"
#include "ads/slot/OPMRawHTMLBannerViewDelegate.h"
#include "ads/slot/ORVAdSizeDelegate.h"
#include "ads/slot/ORVAppEventDelegate.h"
#include "ads/slot/ORVBannerView.h"

class OPMBannerView : public ORVBannerView, public OPMRawHTMLAdDelegate {
 public:
  static std::shared_ptr<OPMBannerView> initWithAdSize(ORVAdSize adSize) {
    return makeWithAdSize<OPMBannerView>(adSize);
  }
  static std::shared_ptr<OPMBannerView> initWithAdSizeOrigin(ORVAdSize adSize, CGPoint origin) {
    return makeWithAdSizeOrigin<OPMBannerView>(adSize, origin);
  }
  static std::shared_ptr<OPMBannerView> initWithFrameAdSize(CGRect frame, ORVAdSize adSize) {
    return makeWithFrameAdSize<OPMBannerView>(frame, adSize);
  }
  static std::shared_ptr<OPMBannerView> initWithFrame(CGRect frame) { return makeWithFrame<OPMBannerView>(frame); }
  static std::shared_ptr<OPMBannerView> init() { return initWithFrame(CGRectZero); }
  NS_DECLARE_CLASS(OPMBannerView)

  std::shared_ptr<ORVAppEventDelegate> appEventDelegate() const { return appEventDelegate_.lock(); }
  void setAppEventDelegate(const std::shared_ptr<ORVAppEventDelegate>& delegate) { appEventDelegate_ = delegate; }
  std::shared_ptr<ORVAdSizeDelegate> adSizeDelegate() const { return adSizeDelegate_.lock(); }
  void setAdSizeDelegate(const std::shared_ptr<ORVAdSizeDelegate>& delegate) { adSizeDelegate_ = delegate; }
  std::shared_ptr<OPMRawHTMLBannerViewDelegate> rawHTMLBannerViewDelegate() const {
    return rawHTMLBannerViewDelegate_.lock();
  }
  void setRawHTMLBannerViewDelegate(const std::shared_ptr<OPMRawHTMLBannerViewDelegate>& delegate) {
    rawHTMLBannerViewDelegate_ = delegate;
  }

  // The sizes the banner accepts; nothing until they are set.
  std::optional<std::vector<ORVAdSize>> validAdSizes() const override { return validAdSizes_; }
  void setValidAdSizes(std::optional<std::vector<ORVAdSize>> sizes) { validAdSizes_ = std::move(sizes); }
  // The sizes up to the first null pointer, in order; a null first pointer
  // leaves an empty list, not none.
  void setValidAdSizesWithSizes(std::initializer_list<const ORVAdSize*> sizes);
  // Takes the size without a new request and without asking adSizeDelegate.
  void resize(ORVAdSize adSize) { setAdSizeAndReload(adSize, false); }

  // The slot's flag: while it is on, requests ask for manual impressions.
  bool enableManualImpressions() const;
  void setEnableManualImpressions(bool enabled);
  // Pings the shown ad's manual impression URLs.
  void recordImpression();

  // --- owner answers to the slot ---
  void slotWillResizeToAdSize(ORVSlot* slot, ORVAdSize size) override;
  void slotDidReceiveAppEventWithInfo(ORVSlot* slot, const std::string& name,
                                      const std::optional<std::string>& info) override;
  // True when the application takes the ad: it then has it as a raw HTML ad.
  bool slotShouldUseCustomRenderingForAd(ORVSlot* slot, const std::shared_ptr<ORVAd>& ad) override;

  // --- reports from a raw HTML ad this banner handed over ---
  void recordClick() override;
  void recordCustomAdImpression() override;
  void finishedRenderingAdView(const UIViewPtr& view) override;

 protected:
  friend class ORVBannerView;
  explicit OPMBannerView(CGRect frame) : ORVBannerView(frame) {}

 private:
  std::weak_ptr<ORVAppEventDelegate> appEventDelegate_;
  std::weak_ptr<ORVAdSizeDelegate> adSizeDelegate_;
  std::weak_ptr<OPMRawHTMLBannerViewDelegate> rawHTMLBannerViewDelegate_;
  std::optional<std::vector<ORVAdSize>> validAdSizes_;
};
