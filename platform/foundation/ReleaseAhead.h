#pragma once
// Freeing a large tree of collections is bound by memory latency: every member
// is touched for the first time in a long while when its count drops. A
// collection that releases its members in order while the memory of the ones
// a few places ahead is already on its way overlaps those waits.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/foundation/NSObject.h"

namespace release_ahead {

inline void fetch(const NSObject* object) {
  if (!object) return;
  auto address = reinterpret_cast<std::uintptr_t>(object);
  __builtin_prefetch(reinterpret_cast<const void*>(address));
  // The counts of an object made by make_shared sit just before it; for any
  // other object this is a hint that costs nothing.
  __builtin_prefetch(reinterpret_cast<const void*>(address - sizeof(void*)));
}

}  // namespace release_ahead

// Releases the objects that `held(item)` names for every item, in order.
template <class Item, class Held>
void releaseAhead(std::span<Item> items, Held held) {
  constexpr std::size_t kDistance = 4;
  std::size_t count = items.size();
  for (std::size_t i = 0; i < count && i < kDistance; ++i) release_ahead::fetch(held(items[i]).get());
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kDistance < count) release_ahead::fetch(held(items[i + kDistance]).get());
    held(items[i]).reset();
  }
}
