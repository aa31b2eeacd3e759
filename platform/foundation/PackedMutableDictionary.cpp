/*
 * Makes a mutable dictionary in one arena allocation: the entries are moved into room reserved
 * with the object, and the base class receives their address and count.
 */
#include "platform/foundation/PackedMutableDictionary.h"

#include <memory>

namespace {

using Entry = NSDictionary::Entry;

Entry* moveEntriesInto(void* room, std::span<Entry> entries) {
  auto* start = static_cast<Entry*>(room);
  // Constructs the entries in raw memory; the caller's span keeps its moved-from elements.
  std::uninitialized_move(entries.begin(), entries.end(), start);
  return start;
}

}  // namespace

std::shared_ptr<NSMutableDictionary> PackedMutableDictionary::withEntriesMovedFrom(std::span<Entry> entries,
                                                                                ObjectArena& arena) {
  // Sized for the entries as passed, repeated keys counted too.
  TrailingRoom room(sizeof(Entry) * entries.size(), arena);
  return std::allocate_shared<PackedMutableDictionary>(TrailingAllocator<PackedMutableDictionary>(room),
                                                       ConstructionKey{}, room, entries);
}

PackedMutableDictionary::PackedMutableDictionary(ConstructionKey, const TrailingRoom& room, std::span<Entry> entries)
    : NSMutableDictionary(moveEntriesInto(room.start(), entries), entries.size()) {}
