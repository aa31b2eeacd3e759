// The background task of a request that is to continue while the
// application is in the background: held from the start of the request's
// work to its end. When the application's background time runs out, the
// request gives the task back and is cancelled.

#include "http/RQHTTPRequest.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UIDevice.h"

bool RQHTTPRequest::isMultitaskingSupported() { return UIDevice::currentDevice()->isMultitaskingSupported(); }

void RQHTTPRequest::beginBackgroundTask() {
  if (!isMultitaskingSupported() || !shouldContinueWhenAppEntersBackground_) return;
  if (backgroundTask_ != UIBackgroundTaskInvalid) return;
  // The expiry handler holds the request until the task ends.
  auto request = self<RQHTTPRequest>();
  backgroundTask_ = UIApplication::sharedApplication()->beginBackgroundTaskWithExpirationHandler([request] {
    dispatch_async(dispatch_get_main_queue(), [request] {
      if (request->endBackgroundTask()) request->cancel();
    });
  });
}

bool RQHTTPRequest::endBackgroundTask() {
  UIBackgroundTaskIdentifier task = backgroundTask_.exchange(UIBackgroundTaskInvalid);
  if (task == UIBackgroundTaskInvalid) return false;
  UIApplication::sharedApplication()->endBackgroundTask(task);
  return true;
}

void RQHTTPRequest::endBackgroundTaskOnMainQueue() {
  if (backgroundTask_ == UIBackgroundTaskInvalid) return;
  auto request = self<RQHTTPRequest>();
  dispatch_async(dispatch_get_main_queue(), [request] { request->endBackgroundTask(); });
}
