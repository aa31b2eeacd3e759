#pragma once
// The publisher toolbar's sign-in, kept in the user defaults.

#include <memory>

#include "platform/foundation/NSDictionary.h"

inline constexpr const char kORVPublisherToolbarCredentialsKey[] = "OrvaneAdsSDKToolbarCredentials";

class ORVPublisherToolbarCredentials {
 public:
  // Whether the standard user defaults hold a dictionary under the key.
  static bool hasToolbarCredentials();
};
