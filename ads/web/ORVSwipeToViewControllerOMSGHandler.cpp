/*
 * Turns a creative's two swipe messages into calls on the slot, which is held weakly, so a message
 * arriving after the slot has gone does nothing.
 */
#include "ads/web/ORVSwipeToViewControllerOMSGHandler.h"

namespace {

// The match is exact: "top_to_bottom" gives 1, but "Top_To_Bottom" or an absent name gives 0.
long swipeDirectionOf(const std::optional<std::string>& name) {
  if (name == "top_to_bottom") return 1;
  if (name == "bottom_to_top") return 2;
  return 0;
}

}  // namespace

void ORVSwipeToViewControllerOMSGHandler::registerActions() {
  route("enableSwipeToViewController", "enableSwipeToViewController:",
        &ORVSwipeToViewControllerOMSGHandler::enableSwipeToViewController);
  route("disableSwipeToViewController", "disableSwipeToViewController:",
        &ORVSwipeToViewControllerOMSGHandler::disableSwipeToViewController);
}

void ORVSwipeToViewControllerOMSGHandler::enableSwipeToViewController(const ORVActionArguments& arguments) {
  if (auto slot = this->slot()) {
    // Direction and drag flag are stored first, so they are in place when the swipe is enabled.
    slot->setSwipeToViewControllerDirectionDraggable(swipeDirectionOf(parameter(arguments, "swipe_direction")),
                                                     parameter(arguments, "ad_draggable") == "1");
    slot->enableSwipeToViewController();
  }
}

void ORVSwipeToViewControllerOMSGHandler::disableSwipeToViewController(const ORVActionArguments&) {
  if (auto slot = this->slot()) {
    // The reverse of enabling: the swipe goes off before its settings are cleared.
    slot->disableSwipeToViewController();
    slot->setSwipeToViewControllerDirectionDraggable(0, false);
  }
}
