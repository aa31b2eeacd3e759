#pragma once
// A mutable dictionary made at its final size, its entries kept in the
// dictionary's own memory block (see PackedCollection).

#include <memory>
#include <span>

#include "platform/foundation/PackedCollection.h"

namespace PackedMutableDictionary {
// Moves the entries out of `entries`; a repeated key keeps its first place and its last value.
inline std::shared_ptr<NSMutableDictionary> withEntriesMovedFrom(std::span<NSDictionary::Entry> entries,
                                                                 ObjectArena& arena) {
  return PackedCollection<NSMutableDictionary, NSDictionary::Entry>::withItemsMovedFrom(entries, arena);
}
}  // namespace PackedMutableDictionary
