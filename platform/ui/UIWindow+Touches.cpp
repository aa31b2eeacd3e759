// Delivery of touches to gesture recognizers and views.
#include <algorithm>
#include <cmath>

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr double kMultiTapInterval = 0.35;
constexpr CGFloat kMultiTapDistance = 30;

// The recognizers that have a touch down, across all windows.
bool hasActiveTouch(const UIGestureRecognizer* recognizer) {
  for (const auto& touch : recognizer->trackedTouches()) {
    if (touch->phase() != UITouchPhaseEnded && touch->phase() != UITouchPhaseCancelled) return true;
  }
  return false;
}

void resetIfDone(UIGestureRecognizer* recognizer) {
  if (recognizer->isTerminal() && !hasActiveTouch(recognizer)) recognizer->reset();
}

UIEvent eventFor(const std::map<int, std::shared_ptr<UITouch>>& active, const std::shared_ptr<UITouch>& touch) {
  UITouchSet touches;
  for (const auto& [finger, t] : active) touches.push_back(t);
  if (std::find(touches.begin(), touches.end(), touch) == touches.end()) touches.push_back(touch);
  return UIEvent(touches, touch->timestamp());
}

}  // namespace

void UIWindow::touchDown(CGPoint point, int finger) {
  if (activeTouches_.count(finger)) return touchMove(point, finger);
  UIViewPtr hit = hitTest(point, nullptr);
  if (!hit) return;
  // A finger that joins others makes no tap, and neither do they.
  if (!activeTouches_.empty()) {
    fingersShared_ = true;
    lastTapTime_ = -1;
  }
  double now = UITouchClockNow();
  bool repeat = !fingersShared_ && lastTapTime_ >= 0 && now - lastTapTime_ <= kMultiTapInterval &&
                std::hypot(point.x - lastTapPoint_.x, point.y - lastTapPoint_.y) <= kMultiTapDistance;
  auto touch = std::make_shared<UITouch>();
  touch->begin(this, hit, point, repeat ? lastTapCount_ + 1 : 1, now);
  std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
  for (UIView* v = hit.get(); v; v = v->superview()) {
    for (const auto& recognizer : v->gestureRecognizers()) {
      if (!recognizer->isEnabled()) continue;
      resetIfDone(recognizer.get());
      if (recognizer->isTerminal()) continue;
      auto delegate = recognizer->delegate();
      if (delegate && !delegate->gestureRecognizerShouldReceiveTouch(recognizer.get(), touch.get())) continue;
      recognizers.push_back(recognizer);
    }
  }
  touch->setGestureRecognizers(std::move(recognizers));
  activeTouches_[finger] = touch;
  deliver(touch);
}

void UIWindow::touchMove(CGPoint point, int finger) {
  auto it = activeTouches_.find(finger);
  if (it == activeTouches_.end()) return;
  auto touch = it->second;
  touch->moveTo(point, UITouchPhaseMoved, UITouchClockNow());
  deliver(touch);
}

void UIWindow::touchUp(CGPoint point, int finger) {
  auto it = activeTouches_.find(finger);
  if (it == activeTouches_.end()) return;
  auto touch = it->second;
  touch->moveTo(point, UITouchPhaseEnded, UITouchClockNow());
  deliver(touch);
  // A touch that a scroll view took for a drag or a pinch, or one of
  // several fingers, was no tap: the next one counts from one.
  if (touch->takenOverBy() || fingersShared_) {
    lastTapTime_ = -1;
  } else {
    lastTapPoint_ = point;
    lastTapTime_ = touch->timestamp();
    lastTapCount_ = touch->tapCount();
  }
  forget(finger);
}

void UIWindow::touchCancel(int finger) {
  auto it = activeTouches_.find(finger);
  if (it == activeTouches_.end()) return;
  auto touch = it->second;
  touch->moveTo(touch->windowLocation(), UITouchPhaseCancelled, UITouchClockNow());
  lastTapTime_ = -1;
  deliver(touch);
  forget(finger);
}

void UIWindow::forget(int finger) {
  activeTouches_.erase(finger);
  if (activeTouches_.empty()) fingersShared_ = false;
}

void UIWindow::tap(CGPoint point) {
  touchDown(point);
  touchUp(point);
}

void UIWindow::drag(CGPoint from, CGPoint to, int steps) {
  touchDown(from);
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i) {
    CGFloat f = CGFloat(i) / steps;
    touchMove({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  touchUp(to);
}

std::shared_ptr<UITouch> UIWindow::activeTouch(int finger) const {
  auto it = activeTouches_.find(finger);
  return it == activeTouches_.end() ? nullptr : it->second;
}

void UIWindow::deliver(const std::shared_ptr<UITouch>& touch) {
  UIEvent event = eventFor(activeTouches_, touch);
  UITouchSet touches{touch};
  auto keepView = touch->receivingView();
  UITouchPhase phase = touch->phase();
  for (const auto& recognizer : touch->gestureRecognizers()) {
    if (recognizer->isTerminal() || !recognizer->isEnabled()) continue;
    switch (phase) {
      case UITouchPhaseBegan: recognizer->touchesBegan(touches, &event); break;
      case UITouchPhaseMoved:
      case UITouchPhaseStationary: recognizer->touchesMoved(touches, &event); break;
      case UITouchPhaseEnded: recognizer->touchesEnded(touches, &event); break;
      case UITouchPhaseCancelled: recognizer->touchesCancelled(touches, &event); break;
    }
  }
  // A finger that shared the screen with another (one of a pinch's) is no
  // tap for any view: unless a scroll view took it over, the view it began
  // in hears it cancelled rather than ended.
  const bool endsAsNoTap = phase == UITouchPhaseEnded && fingersShared_ && !touch->takenOverBy();
  if (!touch->cancelledForView() && keepView) {
    switch (endsAsNoTap ? UITouchPhaseCancelled : phase) {
      case UITouchPhaseBegan: keepView->touchesBegan(touches, &event); break;
      case UITouchPhaseMoved:
      case UITouchPhaseStationary: keepView->touchesMoved(touches, &event); break;
      case UITouchPhaseEnded: keepView->touchesEnded(touches, &event); break;
      case UITouchPhaseCancelled: keepView->touchesCancelled(touches, &event); break;
    }
  }
  if (phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled) {
    // A recognizer whose gesture is over starts afresh with the next touch;
    // the reset also happens at the next turn of the loop.
    for (const auto& recognizer : touch->gestureRecognizers()) {
      std::weak_ptr<UIGestureRecognizer> weak = recognizer;
      NSRunLoop::mainRunLoop()->performBlock([weak] {
        if (auto r = weak.lock()) resetIfDone(r.get());
      });
    }
  }
}

void UIWindow::gestureRecognizerDidRecognize(UIGestureRecognizer* recognizer) {
  auto tracked = recognizer->trackedTouches();
  for (const auto& touch : tracked) {
    for (const auto& other : touch->gestureRecognizers()) {
      if (other.get() == recognizer || other->isTerminal() || other->hasRecognized()) continue;
      if (recognizer->recognizesSimultaneouslyWith(other.get())) continue;
      other->setState(UIGestureRecognizerStateFailed);
    }
  }
  if (!recognizer->cancelsTouchesInView()) return;
  for (const auto& touch : tracked) {
    auto view = touch->receivingView();
    if (touch->cancelledForView() || !view) continue;
    touch->setCancelledForView();
    // The touch's own phase may be "ended"; for the view the touch is cancelled.
    UIEvent event(tracked, touch->timestamp());
    view->touchesCancelled({touch}, &event);
  }
}

void UIWindow::gestureRecognizerDidEnd(UIGestureRecognizer* recognizer) {
  if (hasActiveTouch(recognizer)) return;  // reset once its touches are up
  std::weak_ptr<UIGestureRecognizer> weak = recognizer->self<UIGestureRecognizer>();
  NSRunLoop::mainRunLoop()->performBlock([weak] {
    if (auto r = weak.lock()) resetIfDone(r.get());
  });
}
