#include "platform/ui/UIScrollWheelInput.h"

#include "platform/ui/UIWindow.h"

void UIWindowScrollWheel(UIWindow* window, CGPoint point, CGFloat deltaX, CGFloat deltaY) {
  UIViewPtr hit = window->hitTest(point, nullptr);
  for (UIView* view = hit.get(); view; view = view->superview()) {
    if (auto* input = dynamic_cast<UIScrollWheelInput*>(view)) {
      input->scrollWheel(window->convertPointToView(point, view), deltaX, deltaY);
      break;
    }
  }
  window->setNeedsRedisplay();
}
