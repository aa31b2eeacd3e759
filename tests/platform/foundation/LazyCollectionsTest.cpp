/*
 * Checks that lazily filled arrays and dictionaries get their contents from a maker at the first
 * use and keep them from then on. The maker classes count calls of make() and their own
 * destruction in a Counts owned by the test, which shows when a container called its maker and
 * when it let go of it. Each test hands a maker to withMembers, uses the container, and compares
 * the counters with what the container holds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Foundation.h"
#include "platform/foundation/LazyCollection.h"

namespace {

// Atomic because in the thread test make() may be reached from several threads; with plain ints a
// second call could go uncounted.
struct Counts {
  std::atomic<int> made{0};
  std::atomic<int> freed{0};
};

class CountedObjects final : public LazyMembers<id> {
 public:
  CountedObjects(Counts& counts, std::vector<std::string> texts) : counts_(counts), texts_(std::move(texts)) {}
  ~CountedObjects() override { ++counts_.freed; }
  // Leaves texts_ as it is, so a mistaken second call would yield a full set again and show up as
  // made == 2, not as an empty array.
  std::vector<id> make() override {
    ++counts_.made;
    std::vector<id> objects;
    for (const auto& text : texts_) objects.push_back(NSStr(text));
    return objects;
  }

 private:
  Counts& counts_;
  std::vector<std::string> texts_;
};

class CountedEntries final : public NSDictionary::LazyEntries {
 public:
  CountedEntries(Counts& counts, std::vector<std::pair<std::string, int>> pairs)
      : counts_(counts), pairs_(std::move(pairs)) {}
  ~CountedEntries() override { ++counts_.freed; }
  std::vector<NSDictionary::Entry> make() override {
    ++counts_.made;
    std::vector<NSDictionary::Entry> entries;
    for (const auto& [key, value] : pairs_) {
      auto string = NSStr(key);
      // Taken before the push_back: braces are evaluated left to right, so by the third field the
      // pointer may already have been moved from.
      std::size_t hash = string->hash();
      entries.push_back({std::move(string), NSNumber::numberWithInt(value), hash});
    }
    return entries;
  }

 private:
  Counts& counts_;
  std::vector<std::pair<std::string, int>> pairs_;
};

// The members are deliberately out of alphabetical order, so a container that reordered them would
// fail the comparisons.
std::shared_ptr<NSMutableArray> lazyArray(Counts& counts, ObjectArena& arena) {
  return std::static_pointer_cast<NSMutableArray>(LazyMutableArray::withMembers(
      std::make_unique<CountedObjects>(counts, std::vector<std::string>{"b", "a", "c"}), arena));
}

// Walking the array is itself a look, so calling this on an array that is still unmade makes its
// objects.
std::vector<std::string> textsIn(const NSArray& array) {
  std::vector<std::string> texts;
  for (const auto& object : array) texts.push_back(as<NSString>(object)->str());
  return texts;
}

}  // namespace

TEST(LazyMutableArrayTest, ObjectsAreMadeOnceByTheFirstLookOfAnyKind) {
  ObjectArena arena;
  // `after` is what the array holds once `look` has run. For a change it shows that the objects
  // were made first and changed second: adding d to the unmade array gives b, a, c, d and not d
  // alone.
  struct Case {
    const char* name;
    std::function<void(NSMutableArray&)> look;
    std::vector<std::string> after;
  } cases[] = {
      {"count", [](NSMutableArray& a) { EXPECT_EQ(a.count(), 3u); }, {"b", "a", "c"}},
      {"index", [](NSMutableArray& a) { EXPECT_EQ(as<NSString>(a[1])->str(), "a"); }, {"b", "a", "c"}},
      {"description", [](NSMutableArray& a) { EXPECT_NE(a.description().find("c"), std::string::npos); },
       {"b", "a", "c"}},
      {"equality", [](NSMutableArray& a) { EXPECT_TRUE(a.isEqual(NSArray::arrayWithObjects({NSStr("b"), NSStr("a"), NSStr("c")}).get())); },
       {"b", "a", "c"}},
      {"copy", [](NSMutableArray& a) { EXPECT_EQ(a.copy()->count(), 3u); }, {"b", "a", "c"}},
      {"add", [](NSMutableArray& a) { a.addObject(NSStr("d")); }, {"b", "a", "c", "d"}},
      {"remove all", [](NSMutableArray& a) { a.removeAllObjects(); }, {}},
      {"replace", [](NSMutableArray& a) { a.replaceObjectAtIndex(0, NSStr("z")); }, {"z", "a", "c"}},
  };
  for (const auto& c : cases) {
    // Declared before the array so that it outlives it; the maker's destructor writes to it.
    Counts counts;
    auto array = lazyArray(counts, arena);
    EXPECT_EQ(counts.made, 0) << c.name;
    c.look(*array);
    EXPECT_EQ(textsIn(*array), c.after) << c.name;
    // Counted after both the look and textsIn, so 1 means that two uses shared one call of make().
    EXPECT_EQ(counts.made, 1) << c.name;
    EXPECT_EQ(counts.freed, 1) << c.name << ": the maker goes once it has made the objects";
  }
}

TEST(LazyMutableArrayTest, ObjectsNeverLookedAtAreNeverMade) {
  ObjectArena arena;
  Counts counts;
  // Drops the only owner, which must destroy the maker along with the array without running it.
  lazyArray(counts, arena).reset();
  EXPECT_EQ(counts.made, 0);
  EXPECT_EQ(counts.freed, 1);
}

TEST(LazyMutableArrayTest, ThreadsLookingAtOnceSeeTheSameObjectsMadeOnce) {
  ObjectArena arena;
  // Only the first look can race, so each round needs a new array to give the threads another
  // chance.
  for (int round = 0; round < 20; ++round) {
    Counts counts;
    auto array = lazyArray(counts, arena);
    std::vector<const NSObject*> firsts(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < firsts.size(); ++t) {
      threads.emplace_back([&, t] {
        const NSArray& shared = *array;
        // Each thread writes its own slot of a vector sized beforehand, so the slots need no lock;
        // they are read after the joins.
        firsts[t] = shared.objects().empty() ? nullptr : shared.objects().front().get();
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counts.made, 1);
    // Had two threads each made a set, at least one of these addresses would differ.
    for (const NSObject* first : firsts) EXPECT_EQ(first, array->firstObject().get());
  }
}

TEST(LazyMutableDictionaryTest, EntriesAreMadeOnceAndIndexedAsTakenEntriesAre) {
  ObjectArena arena;
  // Beyond the size a dictionary scans, with a repeated key: it keeps its
  // first place and its last value, and lookups go through the index.
  std::vector<std::pair<std::string, int>> pairs;
  for (int i = 0; i < 40; ++i) pairs.emplace_back("k" + std::to_string(i), i);
  // Makes 41 entries for 40 keys, so the count must come out as 40.
  pairs.emplace_back("k7", 700);
  Counts counts;
  auto dictionary = std::static_pointer_cast<NSMutableDictionary>(
      LazyMutableDictionary::withMembers(std::make_unique<CountedEntries>(counts, pairs), arena));
  EXPECT_EQ(counts.made, 0);
  EXPECT_EQ(as<NSNumber>(dictionary->objectForKey("k7"))->intValue(), 700);
  EXPECT_EQ(counts.made, 1);
  ASSERT_EQ(dictionary->count(), 40u);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(as<NSString>(dictionary->entries()[i].key)->str(), "k" + std::to_string(i));
    // k7 is left out because its value is 700 and not its number.
    if (i != 7) EXPECT_EQ(as<NSNumber>(dictionary->objectForKey("k" + std::to_string(i)))->intValue(), i);
  }
  dictionary->setObjectForKey(NSNumber::numberWithInt(41), "k41");
  // Takes the count from 41 back to 40 by removing the first entry; k41, the last one, must still
  // be found afterwards.
  dictionary->removeObjectForKey("k0");
  EXPECT_EQ(dictionary->count(), 40u);
  EXPECT_EQ(as<NSNumber>(dictionary->objectForKey("k41"))->intValue(), 41);
  EXPECT_EQ(dictionary->objectForKey("k0"), nullptr);
  EXPECT_EQ(counts.made, 1);
  EXPECT_EQ(counts.freed, 1);
}
