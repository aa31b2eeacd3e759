#pragma once
// A mutable dictionary made at its final size, its entries kept in the dictionary's own
// memory block: one allocation for a parsed dictionary instead of two. It behaves
// as any mutable dictionary; a change of its count moves the entries to a vector.

#include <memory>
#include <span>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/TrailingAllocation.h"

class PackedMutableDictionary final : public NSMutableDictionary {
  struct ConstructionKey {};

 public:
  // Moves the entries out of `entries`; a repeated key keeps its first place and its last value.
  static std::shared_ptr<NSMutableDictionary> withEntriesMovedFrom(std::span<NSDictionary::Entry> entries,
                                                                   ObjectArena& arena);

  PackedMutableDictionary(ConstructionKey, const TrailingRoom& room, std::span<NSDictionary::Entry> entries);
};
