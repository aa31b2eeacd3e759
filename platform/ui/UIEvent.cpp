/*
 * Filters an event's touches by view or window, keeping their order; views match by identity, so
 * touches in a subview are not included.
 */
#include "platform/ui/UIEvent.h"

#include "platform/ui/UITouch.h"

UITouchSet UIEvent::touchesForView(const UIView* view) const {
  UITouchSet result;
  for (const auto& touch : touches_) {
    if (touch->view().get() == view) result.push_back(touch);
  }
  return result;
}

UITouchSet UIEvent::touchesForWindow(const UIWindow* window) const {
  UITouchSet result;
  for (const auto& touch : touches_) {
    if (touch->window() == window) result.push_back(touch);
  }
  return result;
}
