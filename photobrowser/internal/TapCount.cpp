/*
 * Picks one handler from the tap count of the first touch in the set, then forwards the whole set
 * whatever the count was.
 */
#include "photobrowser/internal/TapCount.h"

void dispatchTapAndPassOn(UIResponder& view, const UITouchSet& touches, UIEvent* event, const TapHandlers& handlers) {
  // Keeps hold of the view, since a handler may let go of it before nextResponder() is asked.
  auto keep = view.self<UIResponder>();
  if (!touches.empty()) {
    UITouch* touch = touches.front().get();
    switch (touch->tapCount()) {
      case 1: handlers.single(touch); break;
      case 2: handlers.twice(touch); break;
      case 3: handlers.thrice(touch); break;
      default: break;
    }
  }
  if (auto next = view.nextResponder()) next->touchesEnded(touches, event);
}
