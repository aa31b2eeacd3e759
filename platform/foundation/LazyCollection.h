#pragma once
// A collection whose members are made when first looked at (see
// LazyMembers). It behaves as any collection of its class.

#include <memory>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/ObjectArena.h"

template <class Collection, class Members>
class LazyCollection final : public Collection {
  struct ConstructionKey {};

 public:
  static std::shared_ptr<Collection> withMembers(std::unique_ptr<Members> members, ObjectArena& arena) {
    return std::allocate_shared<LazyCollection>(ArenaAllocator<LazyCollection>(arena), ConstructionKey{},
                                                std::move(members));
  }

  LazyCollection(ConstructionKey, std::unique_ptr<Members> members) : Collection(std::move(members)) {}
};

using LazyMutableArray = LazyCollection<NSMutableArray, LazyMembers<id>>;
using LazyMutableDictionary = LazyCollection<NSMutableDictionary, NSDictionary::LazyEntries>;
