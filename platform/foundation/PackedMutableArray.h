#pragma once
// A mutable array made at its final size, its objects kept in the array's own
// memory block: one allocation for a parsed array instead of two. It behaves
// as any mutable array; a change of its count moves the objects to a vector.

#include <memory>
#include <span>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/TrailingAllocation.h"

class PackedMutableArray final : public NSMutableArray {
  struct ConstructionKey {};

 public:
  // Moves the objects out of `objects`.
  static std::shared_ptr<NSMutableArray> withObjectsMovedFrom(std::span<id> objects, ObjectArena& arena);

  PackedMutableArray(ConstructionKey, const TrailingRoom& room, std::span<id> objects);
};
