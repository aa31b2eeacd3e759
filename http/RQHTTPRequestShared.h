#pragma once
// State the requests of the process share, created once and never released.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "http/RQBandwidthThrottle.h"
#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSThread.h"

struct RQHTTPRequest::Shared {
  Shared();

  // Guards the connection pool and its counters, the running-request count
  // and the activity indicator switch. Taken after a request's own lock and
  // after the progress lock, never before them.
  std::recursive_mutex connectionLock;
  std::recursive_mutex progressLock;
  std::shared_ptr<NSMutableArray> connectionPool = NSMutableArray::array();
  int connectionCounter = 0;
  std::uint32_t requestIDCounter = 0;
  int runningRequestCount = 0;
  bool shouldUpdateNetworkActivityIndicator = true;
  // Stands for the class as target of the delayed hiding of the indicator.
  id indicatorTarget = std::make_shared<NSObject>();

  // Passed by every failure of their kind.
  NSErrorPtr requestTimedOutError;
  NSErrorPtr authenticationError;
  NSErrorPtr requestCancelledError;
  NSErrorPtr unableToCreateRequestError;
  NSErrorPtr tooMuchRedirectionError;

  std::shared_ptr<NSOperationQueue> queue;

  // Guards the network thread's creation, the default user agent and the
  // default cache.
  std::mutex classLock;
  std::shared_ptr<NSThread> networkThread;
  bool hasDefaultUserAgent = false;
  std::string defaultUserAgent;
  RQCacheDelegate* defaultCache = nullptr;
  std::atomic<double> defaultTimeOutSeconds{10.0};

  // --- session credentials and cookies ---
  // Recursive: the lookups and changes run inside one another and inside
  // the credential prompt.
  std::recursive_mutex sessionCredentialsLock;
  std::shared_ptr<NSMutableArray> sessionCredentialsStore;
  std::shared_ptr<NSMutableArray> sessionProxyCredentialsStore;
  // Independent of every other lock.
  std::recursive_mutex sessionCookiesLock;
  std::shared_ptr<NSMutableArray> sessionCookies;

  // Held while a request decides where its credentials come from and
  // whether to ask for them, so requests meeting the same challenge at
  // once do not all ask. Taken before the session credentials lock.
  std::recursive_mutex credentialPromptLock;

  // --- bandwidth throttling ---
  // One budget for every request; it has its own lock, taken after a
  // request's lock and before the connection lock, never with the progress
  // lock.
  std::shared_ptr<RQBandwidthThrottle> bandwidthThrottle = std::make_shared<RQBandwidthThrottle>();
};
