// A tree of collections nested far deeper than the stack holds frames for is
// freed whole.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/foundation/Foundation.h"
#include "platform/foundation/PackedMutableArray.h"
#include "platform/foundation/PackedMutableDictionary.h"

namespace {

// A release that recursed once for each level would need 100000 nested destructor calls here, so
// the depth itself is what the tests exercise.
constexpr int kLevels = 100000;

// Wraps `inner` once more, as one of the ways a caller nests values.
using Wrap = std::function<id(id inner, ObjectArena& arena)>;

// One way of nesting, with the label that SCOPED_TRACE prints when its run fails.
struct Nesting {
  const char* name;
  Wrap wrap;
};

std::vector<Nesting> nestings() {
  return {
      {"arrays", [](id inner, ObjectArena&) -> id { return NSMutableArray::arrayWithObjects({std::move(inner)}); }},
      {"dictionaries",
       [](id inner, ObjectArena&) -> id {
         auto dictionary = NSMutableDictionary::dictionary();
         dictionary->setObjectForKey(std::move(inner), "a");
         return dictionary;
       }},
      {"packed arrays",
       [](id inner, ObjectArena& arena) -> id { return PackedMutableArray::withObjectsMovedFrom({&inner, 1}, arena); }},
      {"packed dictionaries",
       [](id inner, ObjectArena& arena) -> id {
         // The hash is read before the key is moved into the entry, since the move leaves `key`
         // empty.
         auto key = NSStr("a");
         std::size_t hash = key->hash();
         NSDictionary::Entry entry{std::move(key), std::move(inner), hash};
         return PackedMutableDictionary::withEntriesMovedFrom({&entry, 1}, arena);
       }},
      // The shape of a parser's error trace: each error holds the one before
      // it in its user information.
      {"chained errors",
       [](id inner, ObjectArena&) -> id {
         return NSError::errorWithDomain("d", 1, NSDictionary::withStringKeys({{NSUnderlyingErrorKey, inner}}));
       }},
  };
}

}  // namespace

TEST(DeepTreeReleaseTest, FreesEveryLevelOfADeepTree) {
  for (const Nesting& nesting : nestings()) {
    SCOPED_TRACE(nesting.name);
    ObjectArena arena;
    id leaf = NSStr("leaf");
    std::weak_ptr<NSObject> watchedLeaf = leaf;
    // Moving the leaf leaves the tree as its only owner in this test; a copy kept in `leaf` would
    // stop `watchedLeaf` from expiring.
    id tree = std::move(leaf);
    std::weak_ptr<NSObject> watchedMiddle;
    for (int i = 0; i < kLevels; ++i) {
      tree = nesting.wrap(std::move(tree), arena);
      // At i = 50000 the tree has 50001 wrappers, so this watches a level far from both ends.
      if (i == kLevels / 2) watchedMiddle = tree;
    }
    // The arena is closed while the tree is still held, then the reset drops the last strong
    // reference the test has.
    arena.close();
    tree.reset();
    EXPECT_TRUE(watchedMiddle.expired());
    EXPECT_TRUE(watchedLeaf.expired());
  }
}

TEST(DeepTreeReleaseTest, ASubtreeSharedWithAnotherTreeOutlivesTheFirst) {
  ObjectArena unused;
  // The wrapper is copied because the vector returned by `nestings()` dies at the end of this
  // statement. The first entry builds arrays and ignores the arena.
  const Wrap wrap = nestings().front().wrap;
  id shared = NSStr("shared");
  for (int i = 0; i < kLevels; ++i) shared = wrap(std::move(shared), unused);
  // From here two owners hold the lower 100000 levels: `shared`, and the chain about to be built
  // on top of them.
  id first = shared;
  for (int i = 0; i < kLevels; ++i) first = wrap(std::move(first), unused);
  std::weak_ptr<NSObject> watchedShared = shared;
  // Freeing the upper levels has to stop at the first one that still has another owner.
  first.reset();
  ASSERT_FALSE(watchedShared.expired());
  int levels = 0;
  // The walk ends at the innermost string, which is no NSArray, so the cast gives null after
  // 100000 arrays.
  for (auto array = as<NSArray>(shared); array; array = as<NSArray>(array->firstObject())) ++levels;
  EXPECT_EQ(levels, kLevels);
  shared.reset();
  EXPECT_TRUE(watchedShared.expired());
}
