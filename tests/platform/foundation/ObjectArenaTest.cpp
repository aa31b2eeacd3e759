#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Foundation.h"
#include "platform/foundation/ObjectArena.h"
#include "platform/foundation/PackedMutableArray.h"

namespace {

std::shared_ptr<NSMutableString> stringIn(ObjectArena& arena, std::string text) {
  return std::allocate_shared<NSMutableString>(ArenaAllocator<NSMutableString>(arena), std::move(text));
}

}  // namespace

// Sizes from a few bytes to past the largest shared block, over many chunks;
// run under the address sanitizer, any overlap, early free or lost chunk shows.
TEST(ObjectArenaTest, BlocksAreAlignedApartAndOutliveTheArena) {
  std::vector<std::shared_ptr<NSMutableString>> strings;
  std::vector<std::shared_ptr<NSMutableArray>> arrays;
  {
    ObjectArena arena;
    for (int i = 0; i < 5000; ++i) {
      strings.push_back(stringIn(arena, "value " + std::to_string(i)));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(strings.back().get()) % alignof(NSMutableString), 0u);
    }
    for (std::size_t count : {0u, 1u, 100u, 2000u}) {
      std::vector<id> members(count, strings.front());
      arrays.push_back(PackedMutableArray::withObjectsMovedFrom(members, arena));
    }
  }
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(strings[i]->str(), "value " + std::to_string(i));
  EXPECT_EQ(arrays.back()->count(), 2000u);
  EXPECT_EQ(arrays.back()->objectAtIndex(1999).get(), strings.front().get());
  // Objects of a closed chunk die in any order; the chunk goes with the last.
  for (std::size_t i = 0; i < strings.size(); i += 2) strings[i].reset();
  arrays.clear();
  strings.clear();
}

TEST(ObjectArenaTest, AnObjectFreedWhileItsChunkIsStillCutFromLeavesTheOthersIntact) {
  ObjectArena arena;
  auto first = stringIn(arena, "first");
  stringIn(arena, "freed at once");
  first.reset();
  auto later = stringIn(arena, "later");
  later->appendString(" and longer than any small string");
  EXPECT_EQ(later->str(), "later and longer than any small string");
  arena.close();
  auto afterClose = stringIn(arena, "after close");
  EXPECT_EQ(afterClose->str(), "after close");
  EXPECT_EQ(later->str(), "later and longer than any small string");
}

// Values are made on one thread and dropped on others while the maker goes on,
// as a parsed document handed to workers is; the thread sanitizer watches.
TEST(ObjectArenaTest, ObjectsFreedOnOtherThreadsWhileTheArenaGoesOn) {
  constexpr int kObjects = 20000;
  std::mutex mutex;
  std::vector<id> handed;
  bool done = false;
  auto dropper = [&] {
    for (;;) {
      std::vector<id> batch;
      {
        std::lock_guard lock(mutex);
        batch.swap(handed);
        if (batch.empty() && done) return;
      }
      batch.clear();
      std::this_thread::yield();
    }
  };
  std::thread a(dropper), b(dropper);
  {
    ObjectArena arena;
    for (int i = 0; i < kObjects; ++i) {
      id value = stringIn(arena, std::to_string(i));
      std::lock_guard lock(mutex);
      handed.push_back(std::move(value));
    }
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  a.join();
  b.join();
  EXPECT_TRUE(handed.empty());
}

// A thread-local object made before the thread first freed a block is
// destroyed after the thread's held-back count was released; the blocks it
// frees then are released one by one.
TEST(ObjectArenaTest, BlocksFreedAsAThreadEndsAreStillReleased) {
  ObjectArena arena;
  id early = stringIn(arena, "freed first on the thread");
  id late = stringIn(arena, "freed by a thread-local object as the thread ends");
  std::weak_ptr<NSObject> watched = late;
  std::thread([&] {
    thread_local std::vector<id> keptUntilTheThreadEnds;
    keptUntilTheThreadEnds.push_back(std::move(late));
    early.reset();
  }).join();
  EXPECT_TRUE(watched.expired());
}
