#pragma once
// Sends the tap handler that matches the tap count of one of the ended
// touches (1, 2 or 3; other counts send nothing), then passes the touches on
// to the view's next responder.

#include <functional>

#include "platform/ui/UIResponder.h"
#include "platform/ui/UITouch.h"

struct TapHandlers {
  std::function<void(UITouch*)> single, twice, thrice;
};

void dispatchTapAndPassOn(UIResponder& view, const UITouchSet& touches, UIEvent* event, const TapHandlers& handlers);

// Sends the tap operation to the delegate when it answers the selector.
template <class Delegate, class View>
void sendTap(Delegate* delegate, const char* selector, void (Delegate::*operation)(View*, UITouch*), View* view,
             UITouch* touch) {
  if (delegate && delegate->respondsToSelector(selector)) (delegate->*operation)(view, touch);
}
