// Wheel and touchpad scrolling of a window.
#include "platform/ui/UIWindow.h"

void UIWindow::scrollWheel(CGPoint point, CGFloat deltaX, CGFloat deltaY) {
  UIViewPtr hit = hitTest(point, nullptr);
  for (UIView* view = hit.get(); view; view = view->superview()) {
    if (view->scrollByWheel(convertPointToView(point, view), deltaX, deltaY)) break;
  }
  setNeedsRedisplay();
}
