#pragma once
// What the SDK-core controller asks of a client that wants an ad URL (the
// ad slot). For one request the controller calls, in this order,
// setRequestID and requestParameters (inside its lock, on the thread that
// asked, so neither may call back into the controller), then exactly one of
// the three answers, always later on the main queue and only while the
// client is still alive: loadAdURL, invalidJavaScriptRequest or
// failedJavaScriptFile. failedJavaScriptFile also ends a request that ran
// out of time, so every request is answered.

#include <memory>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNotification.h"

class ORVSDKCoreControllerDelegate {
 public:
  virtual ~ORVSDKCoreControllerDelegate() = default;

  // The request parameters the page turns into the ad URL; they carry the
  // identifier given by setRequestID under "request_id". Nothing: the
  // request is dropped unanswered.
  virtual std::shared_ptr<NSDictionary> requestParameters() = 0;
  // The identifier the page will echo with its answer.
  virtual void setRequestID(const std::string& requestID) = 0;
  // The page's "loadAdURL" message; its user information holds the answer
  // ("url", "errors", "request_scenario", "enable_auto_click_protection").
  virtual void loadAdURL(const NSNotificationPtr& message) = 0;
  // The page refused the parameters.
  virtual void invalidJavaScriptRequest() = 0;
  // The page could not be loaded, or did not answer in time.
  virtual void failedJavaScriptFile() = 0;
};
