#pragma once
// App events of a creative, relayed through its slot to the slot's owner.

#include <memory>

#include "ads/web/ORVOMSGHandler.h"
#include "ads/web/ORVSlotProtocol.h"

class ORVAppEventOMSGHandler : public ORVOMSGHandler {
 public:
  static std::shared_ptr<ORVAppEventOMSGHandler> initWithSlot(const std::shared_ptr<ORVSlotProtocol>& slot) {
    return make<ORVAppEventOMSGHandler>(slot);
  }
  explicit ORVAppEventOMSGHandler(std::weak_ptr<ORVSlotProtocol> slot) : slot_(std::move(slot)) {}
  NS_DECLARE_CLASS(ORVAppEventOMSGHandler)

  std::shared_ptr<ORVSlotProtocol> slot() const { return slot_.lock(); }

  // Needs "name"; "info" is optional.
  void didReceiveAppEventNotification(const ORVActionArguments& arguments);

 protected:
  void registerActions() override;

 private:
  std::weak_ptr<ORVSlotProtocol> slot_;
};
