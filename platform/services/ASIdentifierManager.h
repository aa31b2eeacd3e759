#pragma once
// The device's identifier for advertising and the user's opt-out of ad
// tracking. The identifier is random, made on first use and kept in
// "Library/AdvertisingIdentifier.plist" under the application home with the
// opt-out, so both survive restarts. Any thread.

#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/NSUUID.h"

class ASIdentifierManager : public NSObject {
 public:
  static std::shared_ptr<ASIdentifierManager> sharedManager();

  NS_DECLARE_CLASS(ASIdentifierManager)

  std::shared_ptr<NSUUID> advertisingIdentifier();
  bool isAdvertisingTrackingEnabled();

  // What the user changes in the system's settings.
  void setAdvertisingTrackingEnabled(bool enabled);
  void resetAdvertisingIdentifier();

  explicit ASIdentifierManager(std::string path) : path_(std::move(path)) {}

 private:
  void loadIfNeeded();
  void save();
  std::mutex lock_;
  std::string path_;
  bool loaded_ = false;
  std::shared_ptr<NSUUID> identifier_;
  bool trackingEnabled_ = true;
};
