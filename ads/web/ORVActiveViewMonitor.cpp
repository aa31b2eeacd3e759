/*
 * Samples a view's geometry on the main thread through a chain of one-shot timers: each firing
 * clears the timer, takes a sample and arms the next timer with the next interval. A sample
 * converts the view and the key window's root view to window coordinates, clips the view by its
 * ancestors, stores the readings in one block on a serial queue and then calls the delegate. That
 * queue guards the readings and the delegate; the timer, the schedule's index and the enabled flag
 * are not behind it.
 */
#include "ads/web/ORVActiveViewMonitor.h"

#include <cfloat>

#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVWeakTimerTarget.h"
#include "ads/web/ORVRootView.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"

namespace {

CGRect windowRectOf(const UIView& view) { return view.convertRectToView(view.bounds(), nullptr); }

// The view's window rectangle clipped by its clipping ancestors up to and
// including the root view; the zero rectangle when nothing is left.
CGRect visibleRectOf(UIView& view, const UIView* root) {
  if (!view.window()) return CGRectZero;
  CGRect visible = windowRectOf(view);
  // The walk starts at the superview, so the view's own clipsToBounds plays no part, and it ends
  // at the top of the hierarchy if the root is not an ancestor. A 320 x 50 view at y 460 under a
  // clipping parent that ends at y 480 keeps 320 x 20.
  for (UIView* current = &view; current->superview() && current != root;) {
    current = current->superview();
    if (!current->clipsToBounds()) continue;
    visible = CGRectIntersection(visible, windowRectOf(*current));
    if (CGRectIsNull(visible)) return CGRectZero;
  }
  return visible;
}

bool hasVisibleArea(CGRect visible, CGRect container) {
  CGRect shown = CGRectIntersection(visible, container);
  // An intersection can be non-null and still have no width or height, so the area is tested as
  // well.
  return !CGRectIsNull(shown) && shown.size.width * shown.size.height > FLT_EPSILON;
}

}  // namespace

std::shared_ptr<ORVActiveViewMonitor> ORVActiveViewMonitor::initWithView(
    const std::shared_ptr<UIView>& view, const std::shared_ptr<NSArray>& refreshIntervals) {
  if (!view || !refreshIntervals) return nullptr;
  auto monitor = std::make_shared<ORVActiveViewMonitor>();
  monitor->monitoredView_ = view;
  monitor->refreshIntervals_ = refreshIntervals->copy();
  monitor->lockQueue_ = dispatch_queue_create("com.orvane.orvmob.active-view-monitor", DISPATCH_QUEUE_SERIAL);
  return monitor;
}

ORVActiveViewMonitor::~ORVActiveViewMonitor() {
  // The timer holds the monitor weakly, so it can only be disarmed here.
  auto timer = std::move(updateViewBoundsTimer_);
  if (timer) timer->invalidate();
}

void ORVActiveViewMonitor::startMonitoring() {
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([this] { scheduleNextTimer(); });
}

void ORVActiveViewMonitor::stopMonitoring() {
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([this] { cancelTimer(); });
}

void ORVActiveViewMonitor::sample() {
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([this] {
    if (activeViewMonitorEnabled_) updateViewBounds();
  });
}

void ORVActiveViewMonitor::scheduleNextTimer() {
  if (!activeViewMonitorEnabled_ || updateViewBoundsTimer_) return;
  double interval = nextRefreshInterval();
  // The flag stops later scheduling, not this timer: the callback samples without testing it, and
  // its startMonitoring then does nothing. Intervals 1, 5, 0 give samples after 1 s, after 5 s
  // more, and a last one almost at once.
  if (interval <= 0) activeViewMonitorEnabled_ = false;
  updateViewBoundsTimer_ = orv_timerWithTimeInterval(
      interval, shared_from_this(), orv_selector(&ORVActiveViewMonitor::updateViewBoundsTimerCallback), nullptr,
      false);
  // The common modes let the timer fire while the user is scrolling, when the default mode is not
  // running.
  NSRunLoop::mainRunLoop()->addTimer(updateViewBoundsTimer_, NSRunLoopCommonModes);
}

void ORVActiveViewMonitor::cancelTimer() {
  auto timer = std::move(updateViewBoundsTimer_);
  updateViewBoundsTimer_ = nullptr;
  if (timer) timer->invalidate();
}

double ORVActiveViewMonitor::nextRefreshInterval() {
  std::size_t count = refreshIntervals_ ? refreshIntervals_->count() : 0;
  if (count == 0) return 0;
  // With three intervals the index runs 0, 1, 2, 3; after that each call pulls 3 back to 2,
  // returns the last interval and leaves 3 again. The clamp also covers a shorter list set later.
  if (nextRefreshIntervalIndex_ >= count) nextRefreshIntervalIndex_ = count - 1;
  auto number = std::dynamic_pointer_cast<NSNumber>(refreshIntervals_->objectAtIndex(nextRefreshIntervalIndex_));
  ++nextRefreshIntervalIndex_;
  return number ? number->doubleValue() : 0;
}

void ORVActiveViewMonitor::updateViewBoundsTimerCallback() {
  // The fired timer still sits in updateViewBoundsTimer_, and scheduleNextTimer does nothing while
  // one is there, so it is cleared first. Arming after the sample lets a delegate that disables
  // the monitor in its callback end the chain.
  stopMonitoring();
  updateViewBounds();
  startMonitoring();
}

void ORVActiveViewMonitor::updateViewBounds() {
  auto view = monitoredView();
  UIWindow* window = view ? view->window() : nullptr;
  bool onScreen = window && !view->isHidden();
  auto application = UIApplication::sharedApplication();
  bool active = application && application->applicationState() == UIApplicationStateActive;
  UIView* root = ORVRootViewOfKeyWindow();

  CGRect visible = view ? visibleRectOf(*view, root) : CGRectZero;
  CGRect bounds = CGRectZero;
  CGRect container = CGRectZero;
  // Without a window or a root view there is no shared coordinate space: the view's own bounds are
  // reported and the container stays zero, which makes isVisible false.
  if (view && root && window) {
    bounds = windowRectOf(*view);
    container = windowRectOf(*root);
  } else if (view) {
    bounds = view->bounds();
  }
  bool inVisibleWindow = active && onScreen;
  bool isVisible = inVisibleWindow && hasVisibleArea(visible, container);

  std::shared_ptr<ORVActiveViewMonitorDelegate> delegate;
  dispatch_sync(lockQueue_, [&] {
    monitoredViewBounds_ = bounds;
    monitoredViewVisibleBounds_ = visible;
    monitoredViewContainerBounds_ = container;
    monitoredViewIsVisible_ = isVisible;
    monitoredViewIsSubViewOfVisibleWindow_ = inVisibleWindow;
    // Copied out so that the call happens after the block: a delegate that reads the accessors
    // would otherwise dispatch_sync onto the serial queue it is already on and deadlock.
    delegate = delegate_;
  });
  if (delegate) delegate->didRefreshActiveViewMonitor(this);
}

// Generates a getter and setter that run synchronously on lockQueue_, so neither may be called
// from a block already on that queue. The queue must exist first; initWithView creates it.
#define LOCKED_ACCESSORS(Type, getter, setter, field)                \
  Type ORVActiveViewMonitor::getter() const {                       \
    Type value{};                                                    \
    dispatch_sync(lockQueue_, [&] { value = field; });               \
    return value;                                                    \
  }                                                                  \
  void ORVActiveViewMonitor::setter(Type value) {                    \
    dispatch_sync(lockQueue_, [&] { field = value; });               \
  }

LOCKED_ACCESSORS(CGRect, monitoredViewBounds, setMonitoredViewBounds, monitoredViewBounds_)
LOCKED_ACCESSORS(CGRect, monitoredViewVisibleBounds, setMonitoredViewVisibleBounds, monitoredViewVisibleBounds_)
LOCKED_ACCESSORS(CGRect, monitoredViewContainerBounds, setMonitoredViewContainerBounds,
                 monitoredViewContainerBounds_)
LOCKED_ACCESSORS(bool, monitoredViewIsVisible, setMonitoredViewIsVisible, monitoredViewIsVisible_)
LOCKED_ACCESSORS(bool, monitoredViewIsSubViewOfVisibleWindow, setMonitoredViewIsSubViewOfVisibleWindow,
                 monitoredViewIsSubViewOfVisibleWindow_)
#undef LOCKED_ACCESSORS

std::shared_ptr<ORVActiveViewMonitorDelegate> ORVActiveViewMonitor::delegate() const {
  std::shared_ptr<ORVActiveViewMonitorDelegate> value;
  dispatch_sync(lockQueue_, [&] { value = delegate_; });
  return value;
}

void ORVActiveViewMonitor::setDelegate(const std::shared_ptr<ORVActiveViewMonitorDelegate>& delegate) {
  dispatch_sync(lockQueue_, [&] { delegate_ = delegate; });
}
