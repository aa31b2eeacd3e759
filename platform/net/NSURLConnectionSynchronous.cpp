/*
 * Turns the asynchronous load into a blocking call: the caller starts the load, sleeps on a
 * condition variable, and wakes when the completion handler has put the result into a record that
 * both share.
 */
#include <condition_variable>
#include <mutex>

#include "platform/net/NSURLConnection.h"

std::shared_ptr<NSData> NSURLConnection::sendSynchronousRequest(std::shared_ptr<NSURLRequest> request,
                                                                std::shared_ptr<NSURLResponse>* response,
                                                                NSErrorPtr* error) {
  struct Outcome {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::shared_ptr<NSURLResponse> response;
    std::shared_ptr<NSData> data;
    NSErrorPtr error;
  };
  // Shared by the caller and the handler, so the mutex outlives whichever lets go last, even a
  // handler still unlocking it as the caller returns.
  auto outcome = std::make_shared<Outcome>();
  // A queue of its own: the handler must not wait for the main thread, which
  // may be the one blocked here.
  sendAsynchronousRequest(std::move(request), std::make_shared<NSOperationQueue>(),
                          [outcome](const std::shared_ptr<NSURLResponse>& response,
                                    const std::shared_ptr<NSData>& data, const NSErrorPtr& error) {
                            std::lock_guard guard(outcome->lock);
                            outcome->response = response;
                            outcome->data = data;
                            outcome->error = error;
                            outcome->done = true;
                            outcome->ended.notify_all();
                          });
  std::unique_lock lock(outcome->lock);
  // The flag covers a handler that ran before this wait began, and spurious wake-ups.
  outcome->ended.wait(lock, [&] { return outcome->done; });
  if (response) *response = outcome->response;
  if (error) *error = outcome->error;
  return outcome->data;
}
