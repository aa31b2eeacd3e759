#pragma once
// What a slot asks of its owner. Every operation is optional: the defaults
// stand for an owner that does not implement it, so an answer of "nothing"
// (an empty optional, a null object, false) means the slot goes on as if the
// owner had not been asked. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/slot/ORVAdSize.h"
#include "ads/slot/ORVInAppPurchase.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

class ORVAd;
class ORVSlot;

class ORVSlotDelegate {
 public:
  virtual ~ORVSlotDelegate() = default;

  // Asked when the refresh timer fires; only true reloads.
  virtual bool slotShouldReloadCurrentRequest(ORVSlot* slot) { return false; }
  // The owner's frame and bounds; nothing when it does not say.
  virtual std::optional<CGRect> frame() const { return std::nullopt; }
  virtual std::optional<CGRect> bounds() const { return std::nullopt; }
  // Where the ad lies on the screen.
  virtual std::shared_ptr<NSDictionary> coordinatesOfContentInScreen(const std::shared_ptr<UIScreen>& screen) {
    return nullptr;
  }
  virtual std::shared_ptr<ORVInAppPurchaseDelegate> inAppPurchaseDelegate() const { return nullptr; }
  // The view that carries the swipe recognizer.
  virtual UIViewPtr swipeToViewControllerView() { return nullptr; }
  virtual std::shared_ptr<UIViewController> rootViewController() const { return nullptr; }
  // True: the owner serves a mediated network, and the slot never schedules
  // its refresh timer.
  virtual bool createdOnMediationRequest() const { return false; }
  // A ready ad view, or null when the owner is to drop the one it shows.
  virtual void slotDidReceiveAdView(ORVSlot* slot, const UIViewPtr& view) {}
  virtual void setAdSizeAndReload(ORVAdSize size, bool reload) {}
  // The sizes the owner accepts; nothing when it does not say.
  virtual std::optional<std::vector<ORVAdSize>> validAdSizes() const { return std::nullopt; }
  virtual void slotWillResizeToAdSize(ORVSlot* slot, ORVAdSize size) {}
  virtual void slotDidReceiveAppEventWithInfo(ORVSlot* slot, const std::string& name,
                                              const std::optional<std::string>& info) {}
  // True: the owner renders the ad itself.
  virtual bool slotShouldUseCustomRenderingForAd(ORVSlot* slot, const std::shared_ptr<ORVAd>& ad) { return false; }
};
