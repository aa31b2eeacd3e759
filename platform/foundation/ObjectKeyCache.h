#pragma once
// The keys of a document's objects repeat from object to object. Keys are
// immutable strings, so one string object can serve every occurrence of the
// same key text; this saves making (and later freeing) one per member.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSString.h"

class ObjectKeyCache {
 public:
  // A key with its hash() worked out once, for the dictionary it goes into.
  struct Key {
    std::shared_ptr<NSString> string;
    std::size_t hash = 0;
  };

  // The cached key with this text, or a new one that takes the place of the
  // oldest key of its set; the cache never holds more than a fixed number.
  Key keyWithText(std::string&& text);
  // The same for a key taken straight from the input: bytes that hold no
  // escape, quotation mark or control character. Only a key not yet cached
  // costs a string.
  Key keyWithBytes(std::string_view bytes);
  // The cached key with exactly this text, if there is one.
  const Key* cachedKey(std::string_view text) {
    return text.size() <= kLongestCachedKey ? find(setFor(text), text) : nullptr;
  }
  void clear() { sets_.fill({}); }

 private:
  // Each text has a set of two places, so two keys that happen to share one
  // do not push each other out.
  using Set = std::array<Key, 2>;
  static constexpr std::size_t kSets = 128;
  static constexpr std::size_t kLongestCachedKey = 64;

  Set& setFor(std::string_view text);
  static const Key* find(const Set& set, std::string_view text);
  static Key makeKey(std::string&& text);

  std::array<Set, kSets> sets_;
};
