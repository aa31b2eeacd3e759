#pragma once
// The keys of a document's objects repeat from object to object. Keys are
// immutable strings, so one string object can serve every occurrence of the
// same key text; this saves making (and later freeing) one per member.

#include <array>
#include <memory>
#include <string>

#include "platform/foundation/NSString.h"

class ObjectKeyCache {
 public:
  // The cached key with this text, or a new one that replaces whatever shared
  // its slot; the cache never holds more than a fixed number of keys.
  std::shared_ptr<NSString> keyWithText(std::string&& text);
  void clear() { slots_.fill(nullptr); }

 private:
  static constexpr std::size_t kSlots = 256;
  static constexpr std::size_t kLongestCachedKey = 64;
  std::array<std::shared_ptr<NSString>, kSlots> slots_;
};
