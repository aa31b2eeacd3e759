#pragma once
// Viewability sampling: measures, on a server-given schedule of intervals,
// where one view lies in its window, how much of it its clipping ancestors
// leave visible and whether it can be seen at all, keeps the last sample
// behind a lock and tells its delegate after every sample.
//
// The schedule walks the intervals and then repeats the last one; an
// interval of 0 or less disables the monitor after one more sample.
// Sampling and timers run on the main thread; start, stop and sample may be
// called from any thread, and the readings may be read from any thread.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSTimer.h"
#include "platform/ui/UIView.h"

class ORVActiveViewMonitor;

class ORVActiveViewMonitorDelegate {
 public:
  virtual ~ORVActiveViewMonitorDelegate() = default;
  // On the main thread, outside the monitor's lock, after each sample.
  virtual void didRefreshActiveViewMonitor(ORVActiveViewMonitor* monitor) = 0;
};

class ORVActiveViewMonitor : public NSObject {
 public:
  // Nothing when either argument is missing. Keeps the view weakly and a
  // copy of the intervals (seconds); does not start sampling.
  static std::shared_ptr<ORVActiveViewMonitor> initWithView(const std::shared_ptr<UIView>& view,
                                                            const std::shared_ptr<NSArray>& refreshIntervals);
  ~ORVActiveViewMonitor() override;
  NS_DECLARE_CLASS(ORVActiveViewMonitor)

  // Arms the next one-shot timer, unless disabled or one is pending.
  void startMonitoring();
  // Disarms the pending timer without disabling.
  void stopMonitoring();
  // One sample now, when enabled.
  void sample();

  // --- the schedule's steps ---
  // The interval at the index (0 for an empty list or a non-number), the
  // index clamped to the last position and then advanced.
  double nextRefreshInterval();
  void updateViewBoundsTimerCallback();
  void updateViewBounds();

  // --- under the lock ---
  // Held strongly: the owner clears it to end the monitor's hold.
  std::shared_ptr<ORVActiveViewMonitorDelegate> delegate() const;
  void setDelegate(const std::shared_ptr<ORVActiveViewMonitorDelegate>& delegate);
  CGRect monitoredViewBounds() const;
  void setMonitoredViewBounds(CGRect bounds);
  CGRect monitoredViewVisibleBounds() const;
  void setMonitoredViewVisibleBounds(CGRect bounds);
  CGRect monitoredViewContainerBounds() const;
  void setMonitoredViewContainerBounds(CGRect bounds);
  bool monitoredViewIsVisible() const;
  void setMonitoredViewIsVisible(bool visible);
  bool monitoredViewIsSubViewOfVisibleWindow() const;
  void setMonitoredViewIsSubViewOfVisibleWindow(bool inVisibleWindow);

  // --- plain ---
  bool activeViewMonitorEnabled() const { return activeViewMonitorEnabled_; }
  void setActiveViewMonitorEnabled(bool enabled) { activeViewMonitorEnabled_ = enabled; }
  std::shared_ptr<UIView> monitoredView() const { return monitoredView_.lock(); }
  void setMonitoredView(const std::shared_ptr<UIView>& view) { monitoredView_ = view; }
  const std::shared_ptr<NSArray>& refreshIntervals() const { return refreshIntervals_; }
  void setRefreshIntervals(std::shared_ptr<NSArray> intervals) { refreshIntervals_ = std::move(intervals); }
  std::uint64_t nextRefreshIntervalIndex() const { return nextRefreshIntervalIndex_; }
  void setNextRefreshIntervalIndex(std::uint64_t index) { nextRefreshIntervalIndex_ = index; }
  const std::shared_ptr<NSTimer>& updateViewBoundsTimer() const { return updateViewBoundsTimer_; }
  void setUpdateViewBoundsTimer(std::shared_ptr<NSTimer> timer) { updateViewBoundsTimer_ = std::move(timer); }
  const dispatch_queue_t& lockQueue() const { return lockQueue_; }
  void setLockQueue(dispatch_queue_t queue) { lockQueue_ = std::move(queue); }

 private:
  void scheduleNextTimer();
  void cancelTimer();

  std::shared_ptr<ORVActiveViewMonitorDelegate> delegate_;
  CGRect monitoredViewBounds_ = CGRectZero;
  CGRect monitoredViewVisibleBounds_ = CGRectZero;
  CGRect monitoredViewContainerBounds_ = CGRectZero;
  bool monitoredViewIsVisible_ = false;
  bool monitoredViewIsSubViewOfVisibleWindow_ = false;
  bool activeViewMonitorEnabled_ = true;
  std::weak_ptr<UIView> monitoredView_;
  std::shared_ptr<NSArray> refreshIntervals_;
  std::uint64_t nextRefreshIntervalIndex_ = 0;
  std::shared_ptr<NSTimer> updateViewBoundsTimer_;
  dispatch_queue_t lockQueue_;
};
