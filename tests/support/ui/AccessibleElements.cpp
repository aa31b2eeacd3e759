/*
 * Searches a view tree depth first by accessibility label, and taps through the window.
 */
#include "tests/support/ui/AccessibleElements.h"

UIViewPtr accessibleElement(const UIViewPtr& root, const std::string& label) {
  if (!root) return nullptr;
  root->layoutIfNeeded();
  if (root->isAccessibilityElement() && root->accessibilityLabel() == label) return root;
  for (const auto& subview : root->subviews()) {
    if (auto found = accessibleElement(subview, label)) return found;
  }
  return nullptr;
}

void tapElement(UIWindow& window, const UIView& element) {
  // The middle is taken in window coordinates, because that is where the touch is delivered.
  const CGRect frame = element.convertRectToView(element.bounds(), &window);
  window.tap(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
}
