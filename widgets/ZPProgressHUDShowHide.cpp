// Showing and hiding the progress HUD: grace and minimum-show timers, the
// fade and zoom animations, and running a task on its own thread.
#include "platform/foundation/NSThread.h"
#include "platform/foundation/PerformRequests.h"
#include "widgets/ZPProgressHUD.h"

namespace {
constexpr double kShowHideDuration = 0.3;
constexpr const char* kDelayedHideSelector = "hideDelayed:";
}  // namespace

void ZPProgressHUD::show(bool animated) {
  useAnimation_ = animated;
  if (graceTime_ > 0) {
    auto timer = NSTimer::scheduledTimerWithTimeInterval(graceTime_, self<ZPProgressHUD>(),
                                                         &ZPProgressHUD::handleGraceTimer, nullptr, false);
    std::lock_guard guard(propertyLock_);
    graceTimer_ = timer;
    return;
  }
  setNeedsDisplay();
  showUsingAnimation(animated);
}

void ZPProgressHUD::handleGraceTimer(NSTimer*) {
  // With a grace time the HUD appears only for a task still in progress.
  if (!taskInProgress_) return;
  setNeedsDisplay();
  showUsingAnimation(useAnimation_);
}

void ZPProgressHUD::showUsingAnimation(bool animated) {
  cancelHideInFlight();
  setAlpha(0);
  const bool zoom = animationType_ == ZPProgressHUDAnimationZoom;
  if (animated && zoom) setTransform(CGAffineTransformConcat(rotationTransform_, CGAffineTransformMakeScale(1.5, 1.5)));
  {
    std::lock_guard guard(propertyLock_);
    showStarted_ = NSDate::date();
  }
  if (!animated) {
    // A zoom that was hiding left the HUD shrunk.
    if (zoom) setTransform(rotationTransform_);
    setAlpha(1);
    return;
  }
  UIView::animateWithDuration(kShowHideDuration, [this, zoom] {
    setAlpha(1);
    if (zoom) setTransform(rotationTransform_);
  });
}

void ZPProgressHUD::hide(bool animated) {
  useAnimation_ = animated;
  if (auto started = showStarted(); minShowTime_ > 0 && started) {
    const double elapsed = -started->timeIntervalSinceNow();
    if (elapsed < minShowTime_) {
      auto timer = NSTimer::scheduledTimerWithTimeInterval(minShowTime_ - elapsed, self<ZPProgressHUD>(),
                                                           &ZPProgressHUD::handleMinShowTimer, nullptr, false);
      std::lock_guard guard(propertyLock_);
      minShowTimer_ = timer;
      return;
    }
  }
  hideUsingAnimation(animated);
}

void ZPProgressHUD::handleMinShowTimer(NSTimer*) { hideUsingAnimation(useAnimation_); }

void ZPProgressHUD::hideAfterDelay(bool animated, double delay) {
  auto self = this->self<ZPProgressHUD>();
  // Through hide(), so the minimum show time still applies.
  performAfterDelay(self, kDelayedHideSelector, delay, [self, animated] { self->hide(animated); });
}

void ZPProgressHUD::hideUsingAnimation(bool animated) {
  if (!animated) {
    setAlpha(0);
    done();
    return;
  }
  auto self = this->self<ZPProgressHUD>();
  const bool zoom = animationType_ == ZPProgressHUDAnimationZoom;
  const std::uint64_t showsBefore = showsBegun_;
  UIView::animateWithDuration(
      kShowHideDuration,
      [this, zoom] {
        if (zoom) setTransform(CGAffineTransformConcat(rotationTransform_, CGAffineTransformMakeScale(0.5, 0.5)));
        setAlpha(0.02);
      },
      [self, showsBefore](bool) {
        if (self->showsBegun_ == showsBefore) self->done();
      });
}

void ZPProgressHUD::cancelHideInFlight() {
  // A hide animation that ends after this leaves the HUD as the show makes
  // it; a hide still waiting for the minimum show time or its delay never
  // starts.
  ++showsBegun_;
  if (auto waiting = minShowTimer()) waiting->invalidate();
  cancelPreviousPerformRequestsWithTarget(this, kDelayedHideSelector);
}

void ZPProgressHUD::done() {
  // Leaving the superview may drop the last other reference.
  auto keepAlive = self<ZPProgressHUD>();
  setAlpha(0);
  if (delegate_ && !delegate_->hudWasHidden(this)) delegate_->hudWasHidden();
  if (removeFromSuperViewOnHide_) removeFromSuperview();
}

void ZPProgressHUD::showWhileExecuting(std::function<void(const id& object)> method, const id& target,
                                       const id& object, bool animated) {
  // Each task travels with its own thread: a second task on the same HUD
  // neither takes the first one's place nor lets go of its target.
  ExecutionTask task{std::move(method), target, object};
  ++tasksRunning_;
  taskInProgress_ = true;
  NSThread::detachNewThread([hud = this->self<ZPProgressHUD>(), task = std::move(task)]() mutable {
    launchExecution(std::move(hud), std::move(task));
  });
  show(animated);
}

// The task's thread passes its hold on the HUD, the target and the argument
// on to the main thread, so none of them is destroyed on the task's thread.
void ZPProgressHUD::launchExecution(std::shared_ptr<ZPProgressHUD> hud, ExecutionTask task) {
  if (task.method) task.method(task.object);
  performOnMainThread(
      [hud = std::move(hud), task = std::move(task)]() mutable {
        task = {};  // the target and argument go before the HUD may hide
        hud->cleanUp();
      },
      false);
}

void ZPProgressHUD::cleanUp() {
  // The HUD stays while another task runs.
  if (--tasksRunning_ > 0) return;
  taskInProgress_ = false;
  // The indicator stays in place (and in use) while the HUD hides, so a HUD
  // shown again after a task looks as it did before.
  hide(useAnimation_);
}
