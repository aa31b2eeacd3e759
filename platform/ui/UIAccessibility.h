#pragma once
// What assistive technology is told about an element on screen: whether it
// is an element of its own, and the short text that names it ("Back",
// "Close Advertisement"). Views and bar items carry it.

#include <string>
#include <utility>

class UIAccessibility {
 public:
  virtual ~UIAccessibility() = default;

  virtual bool isAccessibilityElement() const { return isAccessibilityElement_; }
  void setIsAccessibilityElement(bool isElement) { isAccessibilityElement_ = isElement; }
  // Empty when the element has no label.
  virtual std::string accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

 private:
  bool isAccessibilityElement_ = false;
  std::string accessibilityLabel_;
};
