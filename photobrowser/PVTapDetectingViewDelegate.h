/*
 * Declares two parallel sets of tap callbacks, one for plain views and one for image views, whose
 * method and selector names differ, so that one object can adopt both, as the zooming page does.
 * Each operation pairs a method with an empty default body and a selector name, by which
 * respondsToSelector tells whether the object implements it.
 */
#pragma once
// What a tap-detecting view tells about taps: which view, and the touch
// that ended the tap. Every operation is optional.

#include <string>

#include "platform/ui/UITouch.h"

class UIView;
class UIImageView;

class PVTapDetectingViewDelegate {
 public:
  static constexpr const char* kSingleTap = "view:singleTapDetected:";
  static constexpr const char* kDoubleTap = "view:doubleTapDetected:";
  static constexpr const char* kTripleTap = "view:tripleTapDetected:";

  virtual ~PVTapDetectingViewDelegate() = default;
  virtual void viewSingleTapDetected(UIView* view, UITouch* touch) {}
  virtual void viewDoubleTapDetected(UIView* view, UITouch* touch) {}
  virtual void viewTripleTapDetected(UIView* view, UITouch* touch) {}
  // Yes to every name unless overridden, so an operation left out is then answered by its empty
  // body.
  virtual bool respondsToSelector(const std::string& selector) const { return true; }
};

class PVTapDetectingImageViewDelegate {
 public:
  static constexpr const char* kSingleTap = "imageView:singleTapDetected:";
  static constexpr const char* kDoubleTap = "imageView:doubleTapDetected:";
  static constexpr const char* kTripleTap = "imageView:tripleTapDetected:";

  virtual ~PVTapDetectingImageViewDelegate() = default;
  virtual void imageViewSingleTapDetected(UIImageView* imageView, UITouch* touch) {}
  virtual void imageViewDoubleTapDetected(UIImageView* imageView, UITouch* touch) {}
  virtual void imageViewTripleTapDetected(UIImageView* imageView, UITouch* touch) {}
  virtual bool respondsToSelector(const std::string& selector) const { return true; }
};
