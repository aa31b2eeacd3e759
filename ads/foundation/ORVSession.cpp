/*
 * Draws session identifiers by hashing a new UUID, and formats a session's identifier as text.
 */
#include "ads/foundation/ORVSession.h"

#include "platform/foundation/MD5Digest.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSUUID.h"

std::uint64_t ORVSessionRandomIdentifier() {
  NSUUID uuid;
  const auto& bytes = uuid.getUUIDBytes();
  auto digest = md5Digest(bytes.data(), bytes.size());
  std::uint64_t value = 0;
  // Going down from byte 15 leaves byte 8 as the lowest.
  for (int i = 15; i >= 8; --i) value = (value << 8) | digest[static_cast<std::size_t>(i)];
  return value;
}

std::string ORVSession::sessionIDAsString() const { return stringWithFormat("%qu", sessionID_); }
