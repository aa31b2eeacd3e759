#include "platform/foundation/NSThread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/foundation/NSRunLoop.h"

// Holds the calling thread's record; when a thread that NSThread did not
// start ends, its run loop goes with it.
struct NSThread::CurrentThreadRecord {
  std::shared_ptr<NSThread> thread;
  ~CurrentThreadRecord() {
    if (thread) thread->exitOnCurrentThread();
  }
};

thread_local NSThread::CurrentThreadRecord NSThread::currentRecord;

NSThread::NSThread(std::function<void()> body) : body_(std::move(body)), isMain_(false) {}

NSThread::NSThread(bool isMain, bool running) : isMain_(isMain) {
  started_ = running;
  executing_ = running;
  onOwnThread_ = running;
}

NSThread::~NSThread() = default;

bool NSThread::isMainThread() {
  // The process's first thread is the one whose thread id is the process id.
  static const pid_t process = getpid();
  return static_cast<pid_t>(syscall(SYS_gettid)) == process;
}

std::shared_ptr<NSThread> NSThread::mainThread() {
  static auto* thread = new std::shared_ptr<NSThread>(new NSThread(true, true));
  static std::once_flag named;
  std::call_once(named, [] { (*thread)->name_ = "main"; });
  return *thread;
}

std::shared_ptr<NSThread> NSThread::currentThread() {
  if (isMainThread()) return mainThread();
  if (!currentRecord.thread) currentRecord.thread.reset(new NSThread(false, true));
  return currentRecord.thread;
}

std::shared_ptr<NSThread> NSThread::detachNewThread(std::function<void()> body) {
  auto thread = std::make_shared<NSThread>(std::move(body));
  thread->start();
  return thread;
}

void NSThread::sleepForTimeInterval(NSTimeInterval seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::string NSThread::name() const {
  std::lock_guard guard(lock_);
  return name_;
}

void NSThread::setName(const std::string& name) {
  {
    std::lock_guard guard(lock_);
    name_ = name;
  }
  if (onOwnThread_ && currentRecord.thread.get() == this) applySystemName();
}

void NSThread::applySystemName() {
  std::string name = this->name();
  if (name.empty()) return;
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::shared_ptr<NSRunLoop> NSThread::runLoop() {
  if (isMain_) return NSRunLoop::mainRunLoop();
  std::lock_guard guard(lock_);
  if (!runLoop_) runLoop_ = NSRunLoop::makeForThread();
  return runLoop_;
}

void NSThread::start() {
  {
    std::lock_guard guard(lock_);
    if (started_) return;
    started_ = true;
  }
  runLoop();
  executing_ = true;
  auto self = this->self<NSThread>();
  std::thread([self] {
    self->enterOnCurrentThread();
    self->main();
    self->exitOnCurrentThread();
  }).detach();
}

void NSThread::main() {
  if (body_) body_();
}

void NSThread::enterOnCurrentThread() {
  currentRecord.thread = self<NSThread>();
  onOwnThread_ = true;
  applySystemName();
  runLoop()->bindToCurrentThread();
}

// Ends the thread's run loop (dropping what was queued for it; the ended
// loop stays, refusing anything new) and lets the record go.
void NSThread::exitOnCurrentThread() {
  std::shared_ptr<NSRunLoop> loop;
  {
    std::lock_guard guard(lock_);
    loop = runLoop_;
  }
  if (loop) loop->tearDown();
  executing_ = false;
  finished_ = true;
  if (currentRecord.thread.get() == this) {
    // The record may hold the last reference: release it last.
    auto keep = std::move(currentRecord.thread);
  }
}
