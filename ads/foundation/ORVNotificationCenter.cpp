/*
 * Carries messages both ways between ad pages and the client. Incoming URLs are parsed into a
 * notification and posted on the default center, either directly or after a delay through the main
 * queue; outgoing messages become a line of script that a web view runs on the main thread. A URL
 * that doesn't parse is dropped silently.
 */
#include "ads/foundation/ORVNotificationCenter.h"

#include "ads/foundation/ORVJSONAdditions.h"
#include "ads/foundation/ORVNotification.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSOperationQueue.h"

void ORVNotificationCenter::postNotificationFromURL(const NSURLPtr& url, const id& object) {
  auto notification = ORVNotification::notificationFromURL(url);
  if (!notification) return;
  defaultCenter()->postNotificationName(notification->name(), object, notification->parameters());
}

void ORVNotificationCenter::postNotificationFromURL(const NSURLPtr& url, const id& object, double delaySeconds) {
  // Parses now, on the calling thread; only the posting waits. The callee drops a null result.
  postNotification(ORVNotification::notificationFromURL(url), object, delaySeconds);
}

void ORVNotificationCenter::postNotification(const std::shared_ptr<ORVNotification>& notification, const id& object,
                                             double delaySeconds) {
  if (!notification) return;
  if (delaySeconds < 0) delaySeconds = 0;
  // In nanoseconds: 0.5 seconds becomes 500000000.
  auto delay = static_cast<std::int64_t>(delaySeconds * static_cast<double>(NSEC_PER_SEC));
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, delay), dispatch_get_main_queue(), [notification, object] {
    NSOperationQueue::mainQueue()->addOperationWithBlock([notification, object] {
      // The name and parameters are read when this runs, so changes made to the notification
      // during the delay are posted.
      defaultCenter()->postNotificationName(notification->name(), object, notification->parameters());
    });
  });
}

void ORVNotificationCenter::postJSNotification(const std::string& name, const std::shared_ptr<NSDictionary>& payload,
                                               const std::shared_ptr<ORVScriptEvaluating>& webView) {
  dispatch_async(dispatch_get_main_queue(), [name, payload, webView] {
    if (!webView) return;
    std::string script;
    if (payload) {
      NSErrorPtr error;
      auto json = orv_JSONStringPretty(*payload, false, &error);
      script = stringWithFormat("%@('%@', %@);", "ORMA_ReceiveMessage", name, json && !error ? *json : "");
    } else {
      script = stringWithFormat("%@('%@');", "ORMA_ReceiveMessage", name);
    }
    webView->evaluateJavaScriptWithoutWaiting(script);
  });
}
