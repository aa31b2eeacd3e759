#include "json/ObjectKeyCache.h"

#include <cstdint>

namespace {

// FNV-1a: cheap on the short texts of keys; a collision only costs a miss.
std::size_t slotHash(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char byte : text) hash = (hash ^ byte) * 16777619u;
  return hash;
}

}  // namespace

std::shared_ptr<NSString> ObjectKeyCache::keyWithText(std::string&& text) {
  if (text.size() > kLongestCachedKey) return std::make_shared<NSString>(std::move(text));
  auto& slot = slots_[slotHash(text) % kSlots];
  if (!slot || slot->str() != text) slot = std::make_shared<NSString>(std::move(text));
  return slot;
}
