/*
 * Scans the key window's direct subviews in list order and returns an unowned pointer.
 */
#include "ads/web/ORVRootView.h"

#include "platform/ui/UIWindow.h"

UIView* ORVRootViewOfKeyWindow() {
  UIWindow* window = UIWindow::keyWindow();
  if (!window) return nullptr;
  for (const auto& subview : window->subviews()) {
    if (subview->viewControllerResponder()) return subview.get();
  }
  return nullptr;
}
