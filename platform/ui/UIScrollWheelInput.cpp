/*
 * Offers a scrolling step to the view hit at the point, then to its superviews in turn, until one
 * takes it.
 */
#include "platform/ui/UIScrollWheelInput.h"

#include "platform/ui/UIWindow.h"

void UIWindowScrollWheel(UIWindow* window, CGPoint point, CGFloat deltaX, CGFloat deltaY, UIScrollWheelPhase phase) {
  UIViewPtr hit = window->hitTest(point, nullptr);
  for (UIView* view = hit.get(); view; view = view->superview()) {
    auto* input = dynamic_cast<UIScrollWheelInput*>(view);
    if (input && input->scrollWheel(window->convertPointToView(point, view), deltaX, deltaY, phase)) break;
  }
  window->setNeedsRedisplay();
}
