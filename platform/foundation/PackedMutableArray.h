#pragma once
// A mutable array made at its final size, its objects kept in the array's own
// memory block (see PackedCollection).

#include <memory>
#include <span>

#include "platform/foundation/PackedCollection.h"

namespace PackedMutableArray {
// Moves the objects out of `objects`.
inline std::shared_ptr<NSMutableArray> withObjectsMovedFrom(std::span<id> objects, ObjectArena& arena) {
  return PackedCollection<NSMutableArray, id>::withItemsMovedFrom(objects, arena);
}
}  // namespace PackedMutableArray
