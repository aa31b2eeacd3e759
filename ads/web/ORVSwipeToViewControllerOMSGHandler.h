#pragma once
// A creative's switch for the swipe from the ad to the store sheet, with the
// direction and whether the ad follows the finger.

#include <memory>

#include "ads/web/ORVOMSGHandler.h"
#include "ads/web/ORVSlotProtocol.h"

class ORVSwipeToViewControllerOMSGHandler : public ORVOMSGHandler {
 public:
  static std::shared_ptr<ORVSwipeToViewControllerOMSGHandler> initWithSlot(const std::shared_ptr<ORVSlotProtocol>& slot) {
    return make<ORVSwipeToViewControllerOMSGHandler>(slot);
  }
  explicit ORVSwipeToViewControllerOMSGHandler(std::weak_ptr<ORVSlotProtocol> slot) : slot_(std::move(slot)) {}
  NS_DECLARE_CLASS(ORVSwipeToViewControllerOMSGHandler)

  std::shared_ptr<ORVSlotProtocol> slot() const { return slot_.lock(); }

  // "swipe_direction": "top_to_bottom" 1, "bottom_to_top" 2, else 0;
  // "ad_draggable": "1" or not.
  void enableSwipeToViewController(const ORVActionArguments& arguments);
  void disableSwipeToViewController(const ORVActionArguments& arguments);

 protected:
  void registerActions() override;

 private:
  std::weak_ptr<ORVSlotProtocol> slot_;
};
