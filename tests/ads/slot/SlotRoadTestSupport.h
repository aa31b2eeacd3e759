#pragma once
// Helpers for driving a slot along its request road without an ad server:
// an owner that also answers the placement questions, and requests that
// carry a ready-made ad in their extras.

#include <string>
#include <utility>
#include <vector>

#include "ads/slot/ORVAdSize.h"
#include "ads/slot/ORVAdType.h"
#include "ads/slot/ORVNetworkExtras.h"
#include "platform/foundation/NSString.h"
#include "tests/ads/slot/SlotTestOwner.h"

class SlotRoadOwner : public SlotTestOwner {
 public:
  std::optional<CGRect> frame() const override { return ownFrame; }
  std::optional<CGRect> bounds() const override { return ownBounds; }
  std::shared_ptr<NSDictionary> coordinatesOfContentInScreen(const std::shared_ptr<UIScreen>&) override {
    return position;
  }
  std::optional<std::vector<ORVAdSize>> validAdSizes() const override { return sizes; }
  void slotWillResizeToAdSize(ORVSlot*, ORVAdSize size) override { resizeNotices.push_back(size); }
  void setAdSizeAndReload(ORVAdSize size, bool reload) override { adoptedSizes.push_back({size, reload}); }
  bool slotShouldUseCustomRenderingForAd(ORVSlot*, const std::shared_ptr<ORVAd>&) override {
    ++customRenderingQuestions;
    return rendersItself;
  }

  std::optional<CGRect> ownFrame;
  std::optional<CGRect> ownBounds;
  std::shared_ptr<NSDictionary> position;
  std::optional<std::vector<ORVAdSize>> sizes;
  std::vector<ORVAdSize> resizeNotices;
  std::vector<std::pair<ORVAdSize, bool>> adoptedSizes;
  int customRenderingQuestions = 0;
  bool rendersItself = false;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// A standard banner slot with an ad unit, owned by `owner`.
inline std::shared_ptr<ORVSlot> bannerSlotOwnedBy(const std::shared_ptr<SlotRoadOwner>& owner) {
  auto slot = ORVSlot::initWithFrame(CGRectMake(0, 0, 320, 50));
  owner->own(*slot, owner);
  slot->setAdTypeAndReloadRequest(ORVAdType::bannerAdTypeForSize(kORVAdSizeBanner), false);
  slot->setAdUnitID(std::string("ov-app-pub-1/2"));
  return slot;
}

inline std::shared_ptr<NSDictionary> headerDictionary(const Headers& headers) {
  auto dictionary = NSMutableDictionary::dictionary();
  for (const auto& [name, value] : headers) dictionary->setObjectForKey(NSStr(value), name);
  return dictionary;
}

// A request whose extras hold the additional parameters.
inline std::shared_ptr<ORVRequest> requestWithExtras(const std::shared_ptr<NSDictionary>& parameters) {
  auto request = ORVRequest::request();
  auto extras = std::make_shared<ORVOrvMobExtras>();
  extras->setAdditionalParameters(parameters);
  request->registerAdNetworkExtras(extras);
  return request;
}

// A ready-made HTML ad with the given response headers.
inline std::shared_ptr<ORVRequest> readyMadeAdRequest(const std::string& html, const Headers& headers = {},
                                                      std::shared_ptr<NSMutableDictionary> ad = nullptr) {
  if (!ad) ad = NSMutableDictionary::dictionary();
  ad->setObjectForKey(NSStr(html), "ad_html");
  ad->setObjectForKey(NSStr("http://ads.example.test/ad.html"), "ad_base_url");
  auto parameters = NSMutableDictionary::dictionary();
  parameters->setObjectForKey(ad, "_ad");
  if (!headers.empty()) parameters->setObjectForKey(headerDictionary(headers), "_adHeaders");
  return requestWithExtras(parameters);
}
