#pragma once
// The process's ad session: a random 64-bit identifier fixed at creation.

#include <cstdint>
#include <string>

#include "platform/foundation/NSObject.h"

// MD5 of a new UUID's 16 bytes; digest bytes 8 to 15 as a little-endian number.
std::uint64_t ORVSessionRandomIdentifier();

class ORVSession : public NSObject {
 public:
  ORVSession() : sessionID_(ORVSessionRandomIdentifier()) {}
  NS_DECLARE_CLASS(ORVSession)

  std::uint64_t sessionID() const { return sessionID_; }
  void setSessionID(std::uint64_t sessionID) { sessionID_ = sessionID; }
  // Unsigned decimal text.
  std::string sessionIDAsString() const;

 private:
  std::uint64_t sessionID_;
};
