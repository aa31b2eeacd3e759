/*
 * Holds what a swipe must be, its allowed directions and number of touches, beside the start of
 * the stroke under way. The touch handlers compare the two, so the settings belong in place before
 * the touches begin.
 */
#pragma once
// Swipes: a quick straight stroke of at least 50 points in one of the
// allowed directions, recognized as soon as it is long enough.

#include "platform/ui/UIGestureRecognizer.h"

// One bit each, so that several can be allowed together: right and left make 3, which shares no
// bit with an upward stroke, 4.
enum UISwipeGestureRecognizerDirection : unsigned {
  UISwipeGestureRecognizerDirectionRight = 1 << 0,
  UISwipeGestureRecognizerDirectionLeft = 1 << 1,
  UISwipeGestureRecognizerDirectionUp = 1 << 2,
  UISwipeGestureRecognizerDirectionDown = 1 << 3,
};

class UISwipeGestureRecognizer : public UIGestureRecognizer {
 public:
  using UIGestureRecognizer::UIGestureRecognizer;
  NS_DECLARE_CLASS(UISwipeGestureRecognizer)

  unsigned direction() const { return direction_; }
  void setDirection(unsigned direction) { direction_ = direction; }
  std::size_t numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(std::size_t count) { touchesRequired_ = count; }

  void reset() override;
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
  void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

 private:
  unsigned direction_ = UISwipeGestureRecognizerDirectionRight;
  std::size_t touchesRequired_ = 1;
  // Set together in touchesBegan, as the base for the distance and the elapsed time in
  // touchesMoved.
  CGPoint start_;
  double startTime_ = 0;
};
