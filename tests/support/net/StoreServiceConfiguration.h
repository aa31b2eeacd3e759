#pragma once
// Points the store's payment queue and products requests at a loopback
// store service for the life of the object, and lets payments be made.

#include <string>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"

class StoreServiceConfiguration {
 public:
  explicit StoreServiceConfiguration(const std::string& baseURL, bool canMakePayments = true) {
    defaults()->setObjectForKey(NSStr(baseURL), "QuorlinStoreServiceURL");
    defaults()->setBool(canMakePayments, "QuorlinCanMakePayments");
  }
  ~StoreServiceConfiguration() {
    defaults()->removeObjectForKey("QuorlinStoreServiceURL");
    defaults()->removeObjectForKey("QuorlinCanMakePayments");
  }
  StoreServiceConfiguration(const StoreServiceConfiguration&) = delete;
  StoreServiceConfiguration& operator=(const StoreServiceConfiguration&) = delete;

  static std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }
};
