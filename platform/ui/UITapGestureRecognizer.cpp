/*
 * Counts fingers and taps from the touch callbacks until the required tap sequence is complete or
 * broken. A tap is judged when its last finger lifts; if more taps are needed, a timer limits the
 * wait, and the next touch or reset() stops it.
 */
#include "platform/ui/UITapGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/NSTimer.h"
#include "platform/ui/UITouch.h"

namespace {
// How far a finger may wander during a tap, and how long the next tap may take.
constexpr CGFloat kTapSlop = 10;
constexpr double kNextTapInterval = 0.35;
}  // namespace

UITapGestureRecognizer::~UITapGestureRecognizer() { stopWaiting(); }

void UITapGestureRecognizer::reset() {
  // Stopped first, so that an old timer cannot fail the next attempt. The required counts are
  // settings and are kept.
  stopWaiting();
  tapsSeen_ = 0;
  fingersDown_ = 0;
  fingersInTap_ = 0;
  UIGestureRecognizer::reset();
}

void UITapGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  UIGestureRecognizer::touchesBegan(touches, event);
  stopWaiting();
  fingersDown_ += int(touches.size());
  // Keeps the peak, because fingersDown_ is back at zero by the time the tap is judged.
  fingersInTap_ = std::max(fingersInTap_, fingersDown_);
  if (fingersDown_ > touchesRequired_) return setState(UIGestureRecognizerStateFailed);
  // True just when no finger was down before, so a finger joining later does not move the starting
  // point.
  if (fingersDown_ == int(touches.size())) start_ = touches.front()->locationInView(nullptr);
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  for (const auto& touch : touches) {
    CGPoint p = touch->locationInView(nullptr);
    if (std::hypot(p.x - start_.x, p.y - start_.y) > kTapSlop) return setState(UIGestureRecognizerStateFailed);
  }
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  fingersDown_ -= int(touches.size());
  if (fingersDown_ > 0) return;
  // Catches too few fingers; too many already failed in touchesBegan().
  if (fingersInTap_ != touchesRequired_) return setState(UIGestureRecognizerStateFailed);
  fingersInTap_ = 0;
  // For a double tap the first lift makes this 1 and starts the wait, and the second makes it 2
  // and recognizes.
  if (++tapsSeen_ >= tapsRequired_) return setState(UIGestureRecognizerStateRecognized);
  waitForNextTap();
}

void UITapGestureRecognizer::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
  setState(UIGestureRecognizerStateFailed);
}

void UITapGestureRecognizer::waitForNextTap() {
  // Held weakly, so the pending timer does not keep the recognizer alive.
  std::weak_ptr<UITapGestureRecognizer> weak = self<UITapGestureRecognizer>();
  timer_ = NSTimer::scheduledTimerWithTimeInterval(kNextTapInterval, false, [weak](NSTimer*) {
    if (auto self = weak.lock(); self && self->state() == UIGestureRecognizerStatePossible) {
      self->timer_.reset();
      self->setState(UIGestureRecognizerStateFailed);
    }
  });
}

void UITapGestureRecognizer::stopWaiting() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}
