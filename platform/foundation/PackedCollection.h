#pragma once
// A collection made at its final size, its items (an array's objects or a
// dictionary's entries) kept in the collection's own memory block: one
// allocation for a parsed collection instead of two. It behaves as any
// collection of its class; a change of a mutable one's count moves the items
// to a vector.

#include <memory>
#include <span>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/TrailingAllocation.h"

template <class Collection, class Item>
class PackedCollection final : public Collection {
  struct ConstructionKey {};

 public:
  // Moves the items out of `items`; a dictionary's repeated key keeps its
  // first place and its last value.
  static std::shared_ptr<Collection> withItemsMovedFrom(std::span<Item> items, ObjectArena& arena) {
    TrailingRoom room(sizeof(Item) * items.size(), arena);
    return std::allocate_shared<PackedCollection>(TrailingAllocator<PackedCollection>(room), ConstructionKey{}, room,
                                                  items);
  }

  PackedCollection(ConstructionKey, const TrailingRoom& room, std::span<Item> items)
      : Collection(moveInto(room.start(), items), items.size()) {}

 private:
  static Item* moveInto(void* room, std::span<Item> items) {
    auto* start = static_cast<Item*>(room);
    std::uninitialized_move(items.begin(), items.end(), start);
    return start;
  }
};
