#pragma once
// Receivers that record what a request tells them, in delivery order.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "http/RQHTTPRequest.h"
#include "tests/support/Compressed.h"
#include "tests/support/servers/HTTPTestServer.h"
#include "tests/support/RunLoopTestHelpers.h"

using Response = HTTPTestServer::Response;
using Request = HTTPTestServer::Request;

class RecordingDelegate : public NSObject, public RQHTTPRequestDelegate {
 public:
  RecordingDelegate(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void requestStarted(RQHTTPRequest*) override { log_->push_back(name_ + ":started"); }
  void requestDidReceiveResponseHeaders(RQHTTPRequest*, std::shared_ptr<NSDictionary>) override {
    log_->push_back(name_ + ":headers");
  }
  void requestFinished(RQHTTPRequest*) override { log_->push_back(name_ + ":finished"); }
  void requestFailed(RQHTTPRequest*) override { log_->push_back(name_ + ":failed"); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// Takes the body itself, chunk by chunk.
class DataTakingDelegate : public NSObject, public RQHTTPRequestDelegate {
 public:
  void requestDidReceiveData(RQHTTPRequest*, std::shared_ptr<NSData> data) override { received += data->toString(); }
  void requestFinished(RQHTTPRequest*) override { finished = true; }
  void requestFailed(RQHTTPRequest*) override { failed = true; }
  bool respondsToSelector(const std::string& name) const override {
    return name == kDidReceiveData || RQHTTPRequestDelegate::respondsToSelector(name);
  }
  std::string received;
  bool finished = false;
  bool failed = false;
};

// Is asked for server or proxy credentials and never answers.
class SilentCredentialsDelegate : public NSObject, public RQHTTPRequestDelegate {
 public:
  void authenticationNeededForRequest(RQHTTPRequest*) override { ++asked; }
  void proxyAuthenticationNeededForRequest(RQHTTPRequest*) override { ++asked; }
  bool respondsToSelector(const std::string& name) const override {
    return name == kAuthenticationNeeded || name == kProxyAuthenticationNeeded ||
           RQHTTPRequestDelegate::respondsToSelector(name);
  }
  int asked = 0;
};

// Runs the main loop until the request has reported its end (finish or
// failure) to its blocks. The wait outlasts the request's own time limit, so
// that a request that ran out of time fails the test with its own error
// rather than with a wait that ended at the same moment.
inline bool runUntilReported(const std::shared_ptr<RQHTTPRequest>& request, double timeout = 10) {
  constexpr double kMarginSeconds = 5;
  auto reported = std::make_shared<bool>(false);
  request->setCompletionBlock([reported] { *reported = true; });
  request->setFailedBlock([reported] { *reported = true; });
  request->startAsynchronous();
  return runMainLoopUntil([reported] { return *reported; }, std::max(timeout, request->timeOutSeconds() + kMarginSeconds));
}

// Runs the request synchronously on a thread of its own while the main loop
// runs; `meanwhile` is checked on the main thread until it answers YES once.
// YES when startSynchronous returned in time (else the request is
// cancelled).
inline bool runSynchronouslyOnAnotherThread(const std::shared_ptr<RQHTTPRequest>& request,
                                            const std::function<bool()>& meanwhile = [] { return true; }) {
  std::atomic<bool> returned{false};
  std::thread runner([&] {
    request->startSynchronous();
    returned = true;
  });
  bool done = false;
  bool ended = runMainLoopUntil([&] {
    if (!done) done = meanwhile();
    return returned.load();
  });
  if (!ended) request->cancel();
  runner.join();
  return ended;
}

// Holds a test server's handler until the test lets it go (or the time
// passes), so a request can be caught before its response arrives.
class Gate {
 public:
  void wait(double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    opened_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return open_; });
  }
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};
