#include "platform/foundation/ObjectKeyCache.h"

#include <cstdint>
#include <utility>

#include "platform/foundation/JSONStringScanning.h"

namespace {

// FNV-1a: cheap on the short texts of keys; a collision only costs a miss.
std::size_t slotHash(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char byte : text) hash = (hash ^ byte) * 16777619u;
  return hash;
}

}  // namespace

ObjectKeyCache::Set& ObjectKeyCache::setFor(std::string_view text) { return sets_[slotHash(text) % kSets]; }

const ObjectKeyCache::Key* ObjectKeyCache::find(const Set& set, std::string_view text) {
  for (const auto& key : set) {
    if (key.string && key.string->str() == text) return &key;
  }
  return nullptr;
}

ObjectKeyCache::Key ObjectKeyCache::makeKey(std::string&& text) {
  auto string = std::make_shared<NSString>(std::move(text));
  std::size_t hash = string->hash();
  return {std::move(string), hash};
}

ObjectKeyCache::Key ObjectKeyCache::keyWithText(std::string&& text) {
  if (text.size() > kLongestCachedKey) return makeKey(std::move(text));
  Set& set = setFor(text);
  if (const Key* cached = find(set, text)) return *cached;
  // Two keys that share a set alternate in many documents (width, height):
  // the newest takes the first place and the one it displaces stays second.
  set[1] = std::exchange(set[0], makeKey(std::move(text)));
  return set[0];
}

ObjectKeyCache::Key ObjectKeyCache::keyWithBytes(std::string_view bytes) {
  // Cached text is well-formed UTF-8, so bytes equal to it need no check.
  if (const Key* cached = cachedKey(bytes)) return *cached;
  std::string text;
  appendUtf8Run(text, bytes.data(), bytes.size());
  return keyWithText(std::move(text));
}
