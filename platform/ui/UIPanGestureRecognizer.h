#pragma once
// Pans: a finger (or a few) moving across the view. Begins once the
// fingers have moved 10 points, changes with every move, ends when they lift.

#include "platform/ui/UIGestureRecognizer.h"

class UIPanGestureRecognizer : public UIGestureRecognizer {
 public:
  using UIGestureRecognizer::UIGestureRecognizer;
  NS_DECLARE_CLASS(UIPanGestureRecognizer)

  std::size_t minimumNumberOfTouches() const { return minimumTouches_; }
  void setMinimumNumberOfTouches(std::size_t count) { minimumTouches_ = count; }
  std::size_t maximumNumberOfTouches() const { return maximumTouches_; }
  void setMaximumNumberOfTouches(std::size_t count) { maximumTouches_ = count; }

  // How far the fingers' centre has moved since the pan began (or since the
  // translation was last set), in the view's coordinate scale.
  CGPoint translationInView(const UIView* view) const;
  void setTranslation(CGPoint translation, const UIView* view);
  // Points per second, from the latest moves.
  CGPoint velocityInView(const UIView* view) const;

  void reset() override;
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
  void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

 private:
  std::size_t fingersDown() const;
  std::size_t minimumTouches_ = 1;
  std::size_t maximumTouches_ = static_cast<std::size_t>(-1);
  // In window coordinates.
  CGPoint origin_;
  CGPoint lastCentre_;
  double lastTime_ = 0;
  CGPoint velocity_;
};
