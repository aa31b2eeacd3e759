#pragma once
// The bridge between ad pages and the client, on the process's one
// notification center: page messages are posted as notifications (object:
// the sending web view, user information: the message's parameters), and
// replies run "ORMA_ReceiveMessage" in a page.

#include <memory>
#include <string>

#include "ads/foundation/ORVNotification.h"
#include "ads/foundation/ORVScriptEvaluating.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSURL.h"

class ORVNotificationCenter {
 public:
  // The platform's default center: observers of either accessor meet there.
  static std::shared_ptr<NSNotificationCenter> defaultCenter() { return NSNotificationCenter::defaultCenter(); }

  // Posts a valid "omsg" message at once, on the calling thread.
  static void postNotificationFromURL(const NSURLPtr& url, const id& object);
  // Posts later on the main thread (through the main operation queue), never
  // inside the caller's own call; a negative delay counts as none.
  static void postNotificationFromURL(const NSURLPtr& url, const id& object, double delaySeconds);
  // The same for a message already parsed.
  static void postNotification(const std::shared_ptr<ORVNotification>& notification, const id& object,
                               double delaySeconds);
  // Runs ORMA_ReceiveMessage('name', <compact JSON>); in the page on the main
  // thread, or ORMA_ReceiveMessage('name'); without a payload. A payload that
  // is no JSON leaves the second argument empty. Nobody reads the call's
  // value, so nothing waits for the page to run it.
  static void postJSNotification(const std::string& name, const std::shared_ptr<NSDictionary>& payload,
                                 const std::shared_ptr<ORVScriptEvaluating>& webView);
};
