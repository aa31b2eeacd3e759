#pragma once
// One run loop per thread, in named modes, over GLib main contexts. The main
// thread's loop is GLib's default context, so GTK and WebKit events flow
// through it too; every other thread's loop has a context of its own, pushed
// as that thread's default. Timers, sources and performs are added for modes
// and fire only while the loop runs in one of them. While nothing runs the
// loop by mode (GTK's own loop, or a plain g_main_context_iteration), it
// counts as running in the default mode.
//
// GLib sources that other code attaches to a context directly know nothing
// of modes: they are served whenever the loop is run, in every mode.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSObject.h"

using NSRunLoopMode = std::string;
inline constexpr const char NSDefaultRunLoopMode[] = "kCFRunLoopDefaultMode";
// Not a mode to run in: adding for it means "in every common mode", the
// default and tracking modes unless more are added with addCommonMode.
inline constexpr const char NSRunLoopCommonModes[] = "kCFRunLoopCommonModes";
// The main loop's mode while the user drags or scrolls.
inline constexpr const char UITrackingRunLoopMode[] = "UITrackingRunLoopMode";

class NSTimer;
class RunLoopInput;
class RunLoopSource;
class PerformQueue;

class NSRunLoop : public NSObject {
 public:
  // The calling thread's loop, made on first use.
  static std::shared_ptr<NSRunLoop> currentRunLoop();
  static std::shared_ptr<NSRunLoop> mainRunLoop();

  ~NSRunLoop() override;
  NS_DECLARE_CLASS(NSRunLoop)

  // Runs the loop once in `mode`: returns after it has handled at least one
  // event, or when `limitDate` has come. Returns NO at once, without
  // running, when the mode has nothing to wait for (no timer, source or
  // perform; the main loop always has GTK's), when the mode is the common
  // modes pseudo-mode, or when called from another thread than the loop's.
  bool runMode(const NSRunLoopMode& mode, const std::shared_ptr<NSDate>& limitDate);
  // Runs in the default mode until the date, or until it has nothing to wait for.
  void runUntilDate(const std::shared_ptr<NSDate>& limitDate);
  // Runs in the default mode for as long as it has something to wait for.
  void run();
  // The mode the loop runs in; the default mode while GTK's own loop (or a
  // plain GLib iteration) runs it on its thread; "" while it is not running.
  NSRunLoopMode currentMode() const;

  // While a finger drags content the loop tracks: a run in the default mode
  // (GTK's own loop included) serves UITrackingRunLoopMode instead, so what
  // is scheduled in the default mode alone waits until the drag is over.
  // Calls nest; each begin needs its end.
  void beginTracking();
  void endTracking();

  void addCommonMode(const NSRunLoopMode& mode);
  std::set<NSRunLoopMode> commonModes() const;

  // Schedules the timer in the mode (NSRunLoopCommonModes: every common
  // mode). The loop retains the timer until it is invalidated. A timer
  // belongs to one loop; adding it to a second one is ignored.
  void addTimer(const std::shared_ptr<NSTimer>& timer, const NSRunLoopMode& mode);

  // Sources (see RunLoopSource.h). A source belongs to one loop; the loop
  // retains it while it is added for some mode.
  void addSource(const std::shared_ptr<RunLoopSource>& source, const NSRunLoopMode& mode);
  void removeSource(const std::shared_ptr<RunLoopSource>& source, const NSRunLoopMode& mode);
  bool containsSource(const RunLoopSource* source, const NSRunLoopMode& mode) const;

  // Queues the block to run on this loop's thread the next time the loop
  // runs in one of the modes. Blocks run in the order they were queued.
  // Safe from any thread. Returns NO (and drops the block) once the loop's
  // thread has ended.
  bool performInModes(std::function<void()> block, const std::vector<NSRunLoopMode>& modes);
  // performInModes in the common modes.
  bool performBlock(std::function<void()> block);
  // As performInModes, and blocks the calling thread until the block has run
  // (or was dropped because the loop's thread ended). Runs the block at once
  // when called on the loop's own thread.
  void performInModesAndWait(std::function<void()> block, const std::vector<NSRunLoopMode>& modes);

  // Delayed performs, by target and selector name so they can be cancelled.
  // The target is retained until the perform has run or was cancelled.
  void performAfterDelay(const id& target, const std::string& selector, NSTimeInterval delay,
                         std::function<void()> action, const std::vector<NSRunLoopMode>& modes);
  // Cancels the delayed performs of this loop for the target (and selector,
  // when given).
  void cancelPerformRequests(const NSObject* target);
  void cancelPerformRequests(const NSObject* target, const std::string& selector);

  // Wakes the loop from its wait so it looks at its inputs again.
  void wakeUp();

  bool isMain() const { return isMain_; }
  // Whether the calling thread is this loop's thread.
  bool isCurrent() const;

  // --- for inputs and the thread layer ---
  // Adds the input for the mode (or adds the mode to it). Returns NO once the
  // loop's thread has ended.
  bool attachInput(const std::shared_ptr<RunLoopInput>& input, const NSRunLoopMode& mode);
  void detachInput(const RunLoopInput* input, const NSRunLoopMode& mode);
  void detachInput(const RunLoopInput* input);
  // Whether the loop, in its current mode, serves inputs of these modes.
  bool isServing(const std::set<NSRunLoopMode>& modes) const;
  bool isServing(const std::vector<NSRunLoopMode>& modes) const;
  // Makes a loop for a thread that binds it later with bindToCurrentThread.
  static std::shared_ptr<NSRunLoop> makeForThread();
  void bindToCurrentThread();
  // The loop's thread ends: drops every input and perform; later additions
  // are refused.
  void tearDown();

 private:
  struct Registration;
  struct DelayedPerform;
  // The loop's GLib context and the callbacks of the sources it makes for
  // its inputs (defined in NSRunLoop.cpp).
  struct Context;
  NSRunLoop(std::unique_ptr<Context> context, bool isMain);

  NSRunLoopMode effectiveModeLocked() const;
  NSRunLoopMode trackingModeFor(const NSRunLoopMode& mode) const;
  bool servesLocked(const std::set<NSRunLoopMode>& modes, const NSRunLoopMode& mode) const;
  bool hasInputsForMode(const NSRunLoopMode& mode) const;
  void removeRegistration(const RunLoopInput* input);
  void forgetDelayedPerform(const NSTimer* timer);
  friend struct ModeScope;

  const std::unique_ptr<Context> context_;
  const bool isMain_;
  mutable std::mutex lock_;
  std::thread::id owner_;
  bool bound_ = false;
  bool pushedAsThreadDefault_ = false;
  bool tornDown_ = false;
  std::vector<NSRunLoopMode> modeStack_;
  int trackingDepth_ = 0;
  std::set<NSRunLoopMode> commonModes_;
  std::map<const RunLoopInput*, std::shared_ptr<Registration>> registrations_;
  std::shared_ptr<PerformQueue> performs_;
  std::vector<DelayedPerform> delayedPerforms_;
};
