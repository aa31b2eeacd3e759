/*
 * Makes a mutable array in one arena allocation: room for the objects is reserved with it, and
 * they are moved there before the base class receives their address and count.
 */
#include "platform/foundation/PackedMutableArray.h"

#include <iterator>
#include <memory>

namespace {

id* moveInto(void* room, std::span<id> objects) {
  auto* start = static_cast<id*>(room);
  // Raw memory holds no objects to assign to, so each is move-constructed.
  std::uninitialized_move(objects.begin(), objects.end(), start);
  return start;
}

}  // namespace

std::shared_ptr<NSMutableArray> PackedMutableArray::withObjectsMovedFrom(std::span<id> objects, ObjectArena& arena) {
  TrailingRoom room(sizeof(id) * objects.size(), arena);
  return std::allocate_shared<PackedMutableArray>(TrailingAllocator<PackedMutableArray>(room), ConstructionKey{},
                                                  room, objects);
}

PackedMutableArray::PackedMutableArray(ConstructionKey, const TrailingRoom& room, std::span<id> objects)
    : NSMutableArray(moveInto(room.start(), objects), objects.size()) {}
