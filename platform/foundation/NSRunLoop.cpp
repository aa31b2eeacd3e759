/*
 * Runs a thread's event loop on a GLib main context and lets inputs take part according to the
 * modes they were added for. attachInput wraps an input in one GLib source, whose callbacks check
 * the mode and then pass on to the input. runMode pushes a mode, iterates the context until
 * something is dispatched or the deadline comes, and pops the mode; run and runUntilDate repeat
 * it. lock_ guards modes, registrations and delayed performs, and is released before sources are
 * destroyed. A secondary loop must be bound to its thread, through currentRunLoop, before it can
 * run.
 */
#include "platform/foundation/NSRunLoop.h"

#include <glib.h>

#include <algorithm>
#include <climits>

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/internal/PerformQueue.h"
#include "platform/foundation/RunLoopInput.h"
#include "platform/foundation/RunLoopSource.h"

// The GLib source the loop makes for one input: it asks the input only while
// the loop serves one of the input's modes.
struct RunLoopGatedSource {
  // Must stay the first member: GLib allocates the whole struct and hands back a GSource pointer,
  // which the callbacks cast to this type.
  GSource base;
  void* registration;  // std::shared_ptr<NSRunLoop::Registration>*, freed with the source
};

// Ties one input to one loop. It is shared by the loop's map and the GLib source, so it outlives
// removal from the map while a callback still uses it.
struct NSRunLoop::Registration {
  NSRunLoop* loop;
  std::shared_ptr<RunLoopInput> input;
  std::set<NSRunLoopMode> modes;
  bool anyMode = false;
  // Holds the reference from g_source_new, given back in removeRegistration or tearDown.
  GSource* source = nullptr;
  bool active = true;  // as last seen by prepare, on the loop's thread
};

struct NSRunLoop::Context {
  // Takes a reference of its own, so whoever created the context still has to drop theirs.
  explicit Context(GMainContext* context) : main(g_main_context_ref(context)) {}
  ~Context() { g_main_context_unref(main); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The callbacks of every input's source, the same for every loop.
  static GSourceFuncs* gatedFuncs();
  // An input's source is made on the thread that adds the input, asked on
  // the loop's thread, and finalized on whichever thread lets go of it last
  // (a timer invalidated from another thread). GLib orders these under its
  // context's lock, which the thread sanitizer cannot see; this lock, held
  // only to set, read or take a source's registration, orders them where it
  // looks. The callbacks work on a reference of their own.
  static std::mutex& registrationLock();
  static std::shared_ptr<Registration> registrationOf(GSource* source);
  static gboolean prepareSource(GSource* source, int* timeout);
  static gboolean checkSource(GSource* source);
  static gboolean dispatchSource(GSource* source, GSourceFunc, void*);
  static void finalizeSource(GSource* source);

  GMainContext* const main;
};

// --- the handle inputs poll descriptors through ---

namespace {
GSource* gSource(RunLoopGatedSource* source) { return &source->base; }
}  // namespace

RunLoopInputSource::DescriptorTag RunLoopInputSource::addDescriptor(int fd, unsigned conditions) {
  if (!source_) return nullptr;
  return g_source_add_unix_fd(gSource(source_), fd, static_cast<GIOCondition>(conditions));
}

void RunLoopInputSource::modifyDescriptor(DescriptorTag tag, unsigned conditions) {
  if (source_ && tag) g_source_modify_unix_fd(gSource(source_), tag, static_cast<GIOCondition>(conditions));
}

unsigned RunLoopInputSource::readyConditions(DescriptorTag tag) const {
  if (!source_ || !tag) return 0;
  return g_source_query_unix_fd(gSource(source_), tag);
}

struct NSRunLoop::DelayedPerform {
  // Compared by address only, to find what to cancel; the timer's block is what holds the target.
  const NSObject* target;
  std::string selector;
  std::weak_ptr<NSTimer> timer;
};

namespace {

struct DeadlineSource {
  GSource base;
  bool* reached;
};

// Setting the ready time to -1 disarms the source, so it fires once; it stays attached until
// runMode destroys it.
gboolean dispatchDeadline(GSource* source, GSourceFunc, gpointer) {
  *reinterpret_cast<DeadlineSource*>(source)->reached = true;
  g_source_set_ready_time(source, -1);
  return G_SOURCE_CONTINUE;
}

// Without prepare and check callbacks, GLib goes by the ready time alone.
GSourceFuncs deadlineFuncs = {nullptr, nullptr, dispatchDeadline, nullptr, nullptr, nullptr};

constexpr double kLongestWaitSeconds = 1e9;

// A missing or past date gives a deadline of now. The upper clamp keeps distant dates from
// overflowing the conversion: 1e9 seconds become 1e15 microseconds, well inside 64 bits.
std::int64_t monotonicDeadline(const std::shared_ptr<NSDate>& date) {
  double seconds = date ? date->timeIntervalSinceNow() : 0.0;
  seconds = std::clamp(seconds, 0.0, kLongestWaitSeconds);
  return g_get_monotonic_time() + static_cast<std::int64_t>(seconds * 1e6);
}

}  // namespace

// Holds a mode on the stack for one run. Runs may nest: the inner mode counts until its scope
// ends, then the outer one applies again.
struct ModeScope {
  ModeScope(NSRunLoop* loop, const NSRunLoopMode& mode) : loop(loop) {
    std::lock_guard guard(loop->lock_);
    loop->modeStack_.push_back(mode);
  }
  ~ModeScope() {
    std::lock_guard guard(loop->lock_);
    loop->modeStack_.pop_back();
  }
  NSRunLoop* loop;
};

NSRunLoop::NSRunLoop(std::unique_ptr<Context> context, bool isMain)
    : context_(std::move(context)),
      isMain_(isMain),
      commonModes_{NSDefaultRunLoopMode, UITrackingRunLoopMode},
      performs_(std::make_shared<PerformQueue>(this)) {
  attachInput(performs_, NSDefaultRunLoopMode);
}

NSRunLoop::~NSRunLoop() { tearDown(); }

std::shared_ptr<NSRunLoop> NSRunLoop::mainRunLoop() {
  // The shared pointer lives on the heap and is never deleted, so the main loop is not torn down
  // by static destruction at exit.
  static std::shared_ptr<NSRunLoop>* loop = new std::shared_ptr<NSRunLoop>(new NSRunLoop(std::make_unique<Context>(g_main_context_default()), true));
  return *loop;
}

std::shared_ptr<NSRunLoop> NSRunLoop::currentRunLoop() {
  if (NSThread::isMainThread()) return mainRunLoop();
  auto loop = NSThread::currentThread()->runLoop();
  loop->bindToCurrentThread();
  return loop;
}

std::shared_ptr<NSRunLoop> NSRunLoop::makeForThread() {
  GMainContext* context = g_main_context_new();
  std::shared_ptr<NSRunLoop> loop(new NSRunLoop(std::make_unique<Context>(context), false));
  // Context took its own reference, so the one from creation is dropped here.
  g_main_context_unref(context);
  return loop;
}

void NSRunLoop::bindToCurrentThread() {
  if (isMain_) return;
  {
    std::lock_guard guard(lock_);
    // The first thread to get here owns the loop for good; later calls change nothing.
    if (bound_ || tornDown_) return;
    bound_ = true;
    owner_ = std::this_thread::get_id();
    pushedAsThreadDefault_ = true;
  }
  // From here on, GLib code that asks for the thread's default context gets this loop's context.
  g_main_context_push_thread_default(context_->main);
}

bool NSRunLoop::isCurrent() const {
  if (isMain_) return NSThread::isMainThread();
  std::lock_guard guard(lock_);
  return bound_ && owner_ == std::this_thread::get_id();
}

// Ends the loop once; the flag makes a later call, such as the destructor's, do nothing. The
// registrations are swapped out under the lock and taken apart outside it, so inputs can call back
// into the loop.
void NSRunLoop::tearDown() {
  std::map<const RunLoopInput*, std::shared_ptr<Registration>> dropped;
  bool popThreadDefault;
  {
    std::lock_guard guard(lock_);
    if (tornDown_) return;
    tornDown_ = true;
    dropped.swap(registrations_);
    delayedPerforms_.clear();
    // GLib keeps the stack of default contexts per thread, so only the thread that pushed may pop.
    popThreadDefault = pushedAsThreadDefault_ && owner_ == std::this_thread::get_id();
  }
  performs_->close();
  for (auto& [input, registration] : dropped) {
    g_source_destroy(registration->source);
    g_source_unref(registration->source);
  }
  // A second pass, so that all sources are already destroyed when the first input hears of the
  // end; `dropped` keeps the inputs alive until then.
  for (auto& [input, registration] : dropped) registration->input->runLoopEnded();
  if (popThreadDefault) g_main_context_pop_thread_default(context_->main);
}

// --- modes ---

NSRunLoopMode NSRunLoop::effectiveModeLocked() const {
  return trackingModeFor(modeStack_.empty() ? NSRunLoopMode(NSDefaultRunLoopMode) : modeStack_.back());
}

NSRunLoopMode NSRunLoop::trackingModeFor(const NSRunLoopMode& mode) const {
  // Tracking replaces the default mode alone: at depth 1 a default run serves the tracking mode,
  // while a run in another mode keeps its own.
  return trackingDepth_ > 0 && mode == NSDefaultRunLoopMode ? NSRunLoopMode(UITrackingRunLoopMode) : mode;
}

void NSRunLoop::beginTracking() {
  std::lock_guard guard(lock_);
  ++trackingDepth_;
}

void NSRunLoop::endTracking() {
  {
    std::lock_guard guard(lock_);
    // A surplus end is ignored, so the depth cannot drop below zero and swallow a later begin.
    if (trackingDepth_ > 0) --trackingDepth_;
  }
  // Inputs of the default mode alone may go on now.
  wakeUp();
}

// The caller must hold lock_. An input added for the common modes is served in whichever modes are
// in commonModes_ now, so addCommonMode also reaches inputs added earlier.
bool NSRunLoop::servesLocked(const std::set<NSRunLoopMode>& modes, const NSRunLoopMode& mode) const {
  if (modes.count(mode)) return true;
  return modes.count(NSRunLoopCommonModes) && commonModes_.count(mode);
}

bool NSRunLoop::isServing(const std::set<NSRunLoopMode>& modes) const {
  std::lock_guard guard(lock_);
  return servesLocked(modes, effectiveModeLocked());
}

bool NSRunLoop::isServing(const std::vector<NSRunLoopMode>& modes) const {
  std::lock_guard guard(lock_);
  NSRunLoopMode mode = effectiveModeLocked();
  for (const auto& m : modes) {
    if (m == mode || (m == NSRunLoopCommonModes && commonModes_.count(mode))) return true;
  }
  return false;
}

NSRunLoopMode NSRunLoop::currentMode() const {
  {
    std::lock_guard guard(lock_);
    if (!modeStack_.empty()) return trackingModeFor(modeStack_.back());
  }
  // Covers callbacks dispatched by GLib without runMode. isCurrent takes lock_ itself, so the
  // guard above has to be gone by now. Outside such a callback and outside a run, the answer is
  // empty.
  if (isCurrent() && g_main_depth() > 0) {
    std::lock_guard guard(lock_);
    return trackingModeFor(NSDefaultRunLoopMode);
  }
  return "";
}

void NSRunLoop::addCommonMode(const NSRunLoopMode& mode) {
  if (mode == NSRunLoopCommonModes) return;
  {
    std::lock_guard guard(lock_);
    commonModes_.insert(mode);
  }
  wakeUp();
}

std::set<NSRunLoopMode> NSRunLoop::commonModes() const {
  std::lock_guard guard(lock_);
  return commonModes_;
}

bool NSRunLoop::hasInputsForMode(const NSRunLoopMode& mode) const {
  std::vector<NSRunLoopMode> common;
  {
    std::lock_guard guard(lock_);
    for (const auto& [input, registration] : registrations_) {
      // The performs queue is registered all the time, so counting it would make a mode look
      // occupied with nothing to do. It is asked for its waiting blocks below instead.
      if (!registration->anyMode && servesLocked(registration->modes, mode)) return true;
    }
    common.assign(commonModes_.begin(), commonModes_.end());
  }
  return performs_->hasBlocksFor(mode, common);
}

// --- running ---

bool NSRunLoop::runMode(const NSRunLoopMode& mode, const std::shared_ptr<NSDate>& limitDate) {
  // The common modes name a set of modes, not one that a loop can run in.
  if (mode.empty() || mode == NSRunLoopCommonModes) return false;
  if (!isCurrent()) {
    NSLog("A run loop can only be run on its own thread");
    return false;
  }
  {
    std::lock_guard guard(lock_);
    if (tornDown_) return false;
  }
  // With no inputs a secondary loop returns at once rather than sleep until the limit; the main
  // loop may wait, as its context can hold sources from elsewhere.
  if (!isMain_ && !hasInputsForMode(mode)) return false;

  std::int64_t deadline = monotonicDeadline(limitDate);
  ModeScope scope(this, mode);
  // A limit already reached still gives ready inputs one pass that does not block, and the result
  // is true even if nothing was dispatched.
  if (deadline <= g_get_monotonic_time()) {
    g_main_context_iteration(context_->main, FALSE);
    return true;
  }
  bool reached = false;
  GSource* deadlineSource = g_source_new(&deadlineFuncs, sizeof(DeadlineSource));
  // Points at a local variable, so the source has to be destroyed before this method returns.
  reinterpret_cast<DeadlineSource*>(deadlineSource)->reached = &reached;
  g_source_set_ready_time(deadlineSource, deadline);
  // High priority puts the deadline ahead of inputs, which run at default priority, so a steady
  // flow of them cannot hold it back.
  g_source_set_priority(deadlineSource, G_PRIORITY_HIGH);
  g_source_attach(deadlineSource, context_->main);
  while (true) {
    // An iteration can return without dispatching, as after wakeUp. The wait then goes on, unless
    // the deadline has passed or a secondary loop has lost its last input.
    bool dispatched = g_main_context_iteration(context_->main, TRUE);
    if (dispatched || reached) break;
    if (g_get_monotonic_time() >= deadline) break;
    if (!isMain_ && !hasInputsForMode(mode)) break;
  }
  g_source_destroy(deadlineSource);
  g_source_unref(deadlineSource);
  return true;
}

void NSRunLoop::runUntilDate(const std::shared_ptr<NSDate>& limitDate) {
  // Each runMode returns after one dispatching pass, hence the loop. A null date ends it before
  // the first pass.
  while (limitDate && limitDate->timeIntervalSinceNow() > 0 && runMode(NSDefaultRunLoopMode, limitDate)) {
  }
}

void NSRunLoop::run() {
  auto forever = NSDate::distantFuture();
  // On a secondary loop this ends when the default mode has no inputs left; the main loop goes on
  // until it is torn down.
  while (runMode(NSDefaultRunLoopMode, forever)) {
  }
}

// Ends a blocking poll, so that sources are prepared again and changed modes take effect.
void NSRunLoop::wakeUp() { g_main_context_wakeup(context_->main); }

// --- inputs ---

std::mutex& NSRunLoop::Context::registrationLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<NSRunLoop::Registration> NSRunLoop::Context::registrationOf(GSource* source) {
  std::lock_guard guard(registrationLock());
  return *static_cast<std::shared_ptr<Registration>*>(reinterpret_cast<RunLoopGatedSource*>(source)->registration);
}

// Decides whether the input takes part in this pass. A change since the last pass is reported to
// the input once; while inactive it asks for no timeout (-1) and is never ready.
gboolean NSRunLoop::Context::prepareSource(GSource* source, int* timeout) {
  auto registration = registrationOf(source);
  bool active = registration->anyMode || registration->loop->isServing(registration->modes);
  if (active != registration->active) {
    registration->active = active;
    registration->input->activeChanged(active);
  }
  if (!active) {
    *timeout = -1;
    return FALSE;
  }
  return registration->input->prepare(g_get_monotonic_time(), timeout);
}

gboolean NSRunLoop::Context::checkSource(GSource* source) {
  auto registration = registrationOf(source);
  // Uses the answer prepare stored rather than asking for the mode again, so both halves of a pass
  // agree.
  if (!registration->active) return FALSE;
  return registration->input->check(g_get_monotonic_time());
}

gboolean NSRunLoop::Context::dispatchSource(GSource* source, GSourceFunc, void*) {
  // The registration may be dropped while its input runs (a timer that
  // invalidates itself): keep it for the call.
  auto registration = registrationOf(source);
  registration->input->dispatch();
  // Dispatching never removes the source; an input leaves through detachInput or tearDown.
  return G_SOURCE_CONTINUE;
}

void NSRunLoop::Context::finalizeSource(GSource* source) {
  auto* gated = reinterpret_cast<RunLoopGatedSource*>(source);
  // Declared outside the locked block, so the registration, and perhaps the input with it, is
  // destroyed after the lock is released.
  std::unique_ptr<std::shared_ptr<Registration>> registration;
  {
    std::lock_guard guard(registrationLock());
    registration.reset(static_cast<std::shared_ptr<Registration>*>(gated->registration));
    gated->registration = nullptr;
  }
}

// Filled once, on first use, safely when loops are made on several threads
// at once; GLib keeps the pointer for as long as any input's source lives.
GSourceFuncs* NSRunLoop::Context::gatedFuncs() {
  static GSourceFuncs funcs = [] {
    GSourceFuncs filled = {};
    filled.prepare = &Context::prepareSource;
    filled.check = &Context::checkSource;
    filled.dispatch = &Context::dispatchSource;
    filled.finalize = &Context::finalizeSource;
    return filled;
  }();
  return &funcs;
}

// An input has one source per loop however many modes it is added for: adding it again only
// extends its mode set and wakes the loop to look anew.
bool NSRunLoop::attachInput(const std::shared_ptr<RunLoopInput>& input, const NSRunLoopMode& mode) {
  if (!input || mode.empty()) return false;
  std::lock_guard guard(lock_);
  if (tornDown_) return false;
  auto found = registrations_.find(input.get());
  if (found != registrations_.end()) {
    found->second->modes.insert(mode);
    g_main_context_wakeup(context_->main);
    return true;
  }
  auto registration = std::make_shared<Registration>();
  registration->loop = this;
  registration->input = input;
  registration->modes.insert(mode);
  // The loop's own queue of performs serves every mode, from the start: the
  // main loop may be made on another thread while the main thread already
  // runs GLib's default context.
  registration->anyMode = input == performs_;
  GSource* source = g_source_new(Context::gatedFuncs(), sizeof(RunLoopGatedSource));
  auto* gated = reinterpret_cast<RunLoopGatedSource*>(source);
  registration->source = source;
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  // Decides whether GLib may dispatch this source again while its own dispatch is still running,
  // as in a nested run.
  g_source_set_can_recurse(source, input->canRecurse());
  // The input gets its handle before the source is attached, so it can add descriptors before the
  // first poll.
  input->sourceCreated(RunLoopInputSource(gated));
  registrations_[input.get()] = registration;
  {
    std::lock_guard registrationGuard(Context::registrationLock());
    // Has to be set before attaching, because the loop's thread may call prepare straight away.
    // The source owns this heap copy, and finalizeSource deletes it.
    gated->registration = new std::shared_ptr<Registration>(registration);
  }
  g_source_attach(source, context_->main);
  return true;
}

void NSRunLoop::detachInput(const RunLoopInput* input, const NSRunLoopMode& mode) {
  {
    std::lock_guard guard(lock_);
    auto found = registrations_.find(input);
    if (found == registrations_.end()) return;
    found->second->modes.erase(mode);
    // An input in two modes that leaves one keeps its source; only losing the last mode removes
    // it. The lock ends with this block because removeRegistration takes it again.
    if (!found->second->modes.empty()) return;
  }
  removeRegistration(input);
}

void NSRunLoop::detachInput(const RunLoopInput* input) { removeRegistration(input); }

void NSRunLoop::removeRegistration(const RunLoopInput* input) {
  std::shared_ptr<Registration> removed;
  {
    std::lock_guard guard(lock_);
    auto found = registrations_.find(input);
    if (found == registrations_.end()) return;
    // This reference keeps the input alive past the erase, so its destructor cannot run while
    // lock_ is held.
    removed = found->second;
    registrations_.erase(found);
  }
  g_source_destroy(removed->source);
  g_source_unref(removed->source);
}

void NSRunLoop::addTimer(const std::shared_ptr<NSTimer>& timer, const NSRunLoopMode& mode) {
  if (!timer || !timer->isValid()) return;
  // A timer may come back to its loop for further modes, but one that belongs to another loop is
  // turned away.
  if (!timer->adoptRunLoop(self<NSRunLoop>())) {
    NSLog("A timer can be added to one run loop only");
    return;
  }
  attachInput(timer, mode);
}

void NSRunLoop::addSource(const std::shared_ptr<RunLoopSource>& source, const NSRunLoopMode& mode) {
  if (!source || !source->adoptRunLoop(self<NSRunLoop>())) return;
  attachInput(source, mode);
}

void NSRunLoop::removeSource(const std::shared_ptr<RunLoopSource>& source, const NSRunLoopMode& mode) {
  if (source) detachInput(source.get(), mode);
}

bool NSRunLoop::containsSource(const RunLoopSource* source, const NSRunLoopMode& mode) const {
  std::lock_guard guard(lock_);
  auto found = registrations_.find(source);
  return found != registrations_.end() && found->second->modes.count(mode);
}

// --- performs ---

bool NSRunLoop::performInModes(std::function<void()> block, const std::vector<NSRunLoopMode>& modes) {
  if (!block || modes.empty()) return false;
  bool queued = performs_->enqueue(std::move(block), modes);
  if (queued) wakeUp();
  return queued;
}

bool NSRunLoop::performBlock(std::function<void()> block) {
  return performInModes(std::move(block), {NSRunLoopCommonModes});
}

void NSRunLoop::performInModesAndWait(std::function<void()> block, const std::vector<NSRunLoopMode>& modes) {
  if (!block) return;
  // On the loop's own thread the block runs at once, whatever the modes, since waiting for itself
  // would block forever.
  if (isCurrent()) {
    block();
    return;
  }
  // Shared with the queue, which may still hold it when this call returns.
  auto waiter = std::make_shared<PerformWaiter>();
  if (performs_->enqueue(std::move(block), modes, waiter)) wakeUp();
  waiter->wait();
}

void NSRunLoop::performAfterDelay(const id& target, const std::string& selector, NSTimeInterval delay,
                                  std::function<void()> action, const std::vector<NSRunLoopMode>& modes) {
  if (!action || modes.empty()) return;
  auto timer = NSTimer::timerWithTimeInterval(delay, false, [this, target, action](NSTimer* fired) {
    // Forgotten before the action runs, so a new request made inside the action for the same
    // target is kept apart from this one.
    forgetDelayedPerform(fired);
    action();
  });
  {
    std::lock_guard guard(lock_);
    if (tornDown_) return;
    // Recorded before the timer is added, so the entry is there to be found however soon the timer
    // fires.
    delayedPerforms_.push_back({target.get(), selector, timer});
  }
  for (const auto& mode : modes) addTimer(timer, mode);
}

void NSRunLoop::forgetDelayedPerform(const NSTimer* timer) {
  std::lock_guard guard(lock_);
  std::erase_if(delayedPerforms_, [timer](const DelayedPerform& p) {
    auto strong = p.timer.lock();
    // Entries whose timer is already gone are swept out along with the one asked for.
    return !strong || strong.get() == timer;
  });
}

void NSRunLoop::cancelPerformRequests(const NSObject* target) {
  std::vector<std::shared_ptr<NSTimer>> cancelled;
  {
    std::lock_guard guard(lock_);
    std::erase_if(delayedPerforms_, [&](const DelayedPerform& p) {
      if (p.target != target) return false;
      if (auto timer = p.timer.lock()) cancelled.push_back(timer);
      return true;
    });
  }
  // Invalidated only after lock_ is released, so a timer that detaches itself from this loop can
  // take the lock.
  for (auto& timer : cancelled) timer->invalidate();
}

void NSRunLoop::cancelPerformRequests(const NSObject* target, const std::string& selector) {
  std::vector<std::shared_ptr<NSTimer>> cancelled;
  {
    std::lock_guard guard(lock_);
    std::erase_if(delayedPerforms_, [&](const DelayedPerform& p) {
      // Both target and selector must match; the target's other delayed performs stay scheduled.
      if (p.target != target || p.selector != selector) return false;
      if (auto timer = p.timer.lock()) cancelled.push_back(timer);
      return true;
    });
  }
  for (auto& timer : cancelled) timer->invalidate();
}
