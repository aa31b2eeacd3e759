#pragma once
// Gesture recognizers: attached to a view, they watch the touches that begin
// in it or its descendants and turn them into gestures, calling their
// targets' actions as their state changes.

#include <functional>
#include <memory>
#include <vector>

#include "platform/CGGeometry.h"
#include "platform/NSObject.h"

class UIView;

class UIGestureRecognizer : public NSObject {
 public:
  std::string className() const override { return "UIGestureRecognizer"; }

  // The view it is attached to; set by the view's addGestureRecognizer.
  UIView* view() const { return view_; }
  void attachToView(UIView* view) { view_ = view; }

 private:
  UIView* view_ = nullptr;
};
