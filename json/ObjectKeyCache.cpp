#include "json/ObjectKeyCache.h"

#include <cstdint>
#include <utility>

#include "json/StringScanning.h"

namespace {

// FNV-1a: cheap on the short texts of keys; a collision only costs a miss.
std::size_t slotHash(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char byte : text) hash = (hash ^ byte) * 16777619u;
  return hash;
}

}  // namespace

ObjectKeyCache::Set& ObjectKeyCache::setFor(std::string_view text) { return sets_[slotHash(text) % kSets]; }

std::shared_ptr<NSString> ObjectKeyCache::find(Set& set, std::string_view text) {
  for (const auto& key : set) {
    if (key && key->str() == text) return key;
  }
  return nullptr;
}

std::shared_ptr<NSString> ObjectKeyCache::keyWithText(std::string&& text) {
  if (text.size() > kLongestCachedKey) return std::make_shared<NSString>(std::move(text));
  Set& set = setFor(text);
  if (auto cached = find(set, text)) return cached;
  // Two keys that share a set alternate in many documents (width, height):
  // the newest takes the first place and the one it displaces stays second.
  set[1] = std::exchange(set[0], std::make_shared<NSString>(std::move(text)));
  return set[0];
}

std::shared_ptr<NSString> ObjectKeyCache::keyWithBytes(std::string_view bytes) {
  // Cached text is well-formed UTF-8, so bytes equal to it need no check.
  if (bytes.size() <= kLongestCachedKey) {
    if (auto cached = find(setFor(bytes), bytes)) return cached;
  }
  std::string text;
  appendUtf8Run(text, bytes.data(), bytes.size());
  return keyWithText(std::move(text));
}
