#pragma once
// The publisher toolbar's sign-in, kept in the user defaults, so it outlives
// the toolbar screen and the process. Storing and clearing take one
// process-wide lock around the defaults and the field; reading takes none.

#include <memory>
#include <mutex>

#include "platform/foundation/NSDictionary.h"

inline constexpr const char kORVPublisherToolbarCredentialsKey[] = "OrvaneAdsSDKToolbarCredentials";

class ORVPublisherToolbarCredentials {
 public:
  // Whether the standard user defaults hold a dictionary under the key.
  static bool hasToolbarCredentials();
  static std::mutex& credentialsLock();

  // With a copy of the stored dictionary (none when nothing is stored).
  ORVPublisherToolbarCredentials();

  void clearCredentials();
  void storeCredentials(const std::shared_ptr<NSDictionary>& credentials);

  const std::shared_ptr<NSDictionary>& credentials() const { return credentials_; }

 private:
  std::shared_ptr<NSDictionary> credentials_;
};
