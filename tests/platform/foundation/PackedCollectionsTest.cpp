/*
 * Holds packed arrays and dictionaries, which are filled by moving objects out of a vector into an
 * ObjectArena, to the behaviour of ordinary mutable collections. The array test makes the same
 * change to a packed and a plain array and compares the two; the dictionary test compares with
 * values worked out from the loop counter. The freeing tests follow members through weak pointers
 * to see that they live as long as their container and no longer, whether or not it was changed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Foundation.h"
#include "platform/foundation/PackedMutableArray.h"
#include "platform/foundation/PackedMutableDictionary.h"

namespace {

std::vector<id> strings(std::initializer_list<const char*> texts) {
  std::vector<id> made;
  for (const char* text : texts) made.push_back(NSStr(text));
  return made;
}

std::vector<std::string> textsOf(const NSArray& array) {
  std::vector<std::string> texts;
  // Writes a null member as text instead of reading through it, so a gap left by a faulty move
  // shows up as a readable mismatch.
  for (const auto& object : array) texts.push_back(object ? as<NSString>(object)->str() : "(nil)");
  return texts;
}

NSDictionary::Entry entry(const std::string& key, int value) {
  auto string = NSStr(key);
  // Read while `string` still holds the object; the return line moves it into the entry.
  std::size_t hash = string->hash();
  return {std::move(string), NSNumber::numberWithInt(value), hash};
}

}  // namespace

TEST(PackedMutableArrayTest, IsAMutableArrayThatTakesEveryChangeAsAPlainOneDoes) {
  ObjectArena arena;
  // Each change runs twice, on the plain array and then on the packed one, so it must not depend
  // on anything but its argument.
  struct Case {
    const char* name;
    std::function<void(NSMutableArray&)> change;
  } cases[] = {
      {"none", [](NSMutableArray&) {}},
      {"add", [](NSMutableArray& a) { a.addObject(NSStr("d")); }},
      {"insert first", [](NSMutableArray& a) { a.insertObjectAtIndex(NSStr("z"), 0); }},
      {"remove at", [](NSMutableArray& a) { a.removeObjectAtIndex(1); }},
      {"remove last", [](NSMutableArray& a) { a.removeLastObject(); }},
      {"remove equal", [](NSMutableArray& a) { a.removeObject(NSStr("a").get()); }},
      {"remove all", [](NSMutableArray& a) { a.removeAllObjects(); }},
      {"replace", [](NSMutableArray& a) { a.replaceObjectAtIndex(2, NSStr("y")); }},
      {"add own objects", [](NSMutableArray& a) { a.addObjectsFromArray(*a.copy()); }},
      {"sort descending",
       [](NSMutableArray& a) {
         // The arguments are swapped to sort in descending order: b, a, c becomes c, b, a.
         a.sortUsingComparator([](const id& x, const id& y) { return as<NSString>(y)->compare(*as<NSString>(x)); });
       }},
      {"change twice",
       [](NSMutableArray& a) {
         // The second change meets an array the first has already altered: b, a, c, d, then a, c,
         // d.
         a.addObject(NSStr("d"));
         a.removeObjectAtIndex(0);
       }},
  };
  for (const auto& c : cases) {
    auto members = strings({"b", "a", "c"});
    // Copies the members and so must come before the packed array, which takes them out of the
    // vector. Both arrays then share the same objects.
    auto plain = std::make_shared<NSMutableArray>(members);
    auto packed = PackedMutableArray::withObjectsMovedFrom(members, arena);
    // A null left behind shows that the object was moved and not copied.
    for (const auto& moved : members) EXPECT_FALSE(moved) << c.name;
    c.change(*plain);
    c.change(*packed);
    EXPECT_EQ(textsOf(*packed), textsOf(*plain)) << c.name;
    EXPECT_TRUE(packed->isEqual(plain.get())) << c.name;
    // Packing does not show in the class name, and a copy reports the immutable class.
    EXPECT_EQ(packed->className(), "__NSArrayM") << c.name;
    EXPECT_EQ(packed->copy()->className(), "__NSArrayI") << c.name;
    EXPECT_EQ(textsOf(*packed->copy()), textsOf(*plain)) << c.name;
  }
}

TEST(PackedMutableArrayTest, FreesEachObjectOnceWhetherOrNotAChangeMovedThem) {
  ObjectArena arena;
  for (bool changed : {false, true}) {
    for (std::size_t size : {0u, 1u, 9u}) {
      std::vector<id> members;
      std::vector<std::weak_ptr<NSObject>> watched;
      for (std::size_t i = 0; i < size; ++i) {
        members.push_back(NSStr("m" + std::to_string(i)));
        watched.push_back(members.back());
      }
      // A second owner for the last member, to show that the array gives up its own reference
      // without destroying an object that is still in use.
      id kept = size ? members.back() : nullptr;
      auto packed = PackedMutableArray::withObjectsMovedFrom(members, arena);
      if (changed) packed->addObject(NSStr("added"));
      // The vector was emptied, so for all but the kept member only the array can be keeping them
      // alive.
      for (const auto& member : watched) EXPECT_FALSE(member.expired()) << size;
      packed.reset();
      // With nine members, 0 to 7 must be gone and 8 still alive through `kept`.
      for (std::size_t i = 0; i < size; ++i) EXPECT_EQ(watched[i].expired(), i + 1 != size) << size << " " << i;
    }
  }
}

TEST(PackedMutableDictionaryTest, KeepsOrderAndTheLastValueOfARepeatedKeyAndTakesChanges) {
  ObjectArena arena;
  // Below and above the size at which lookups go through an index.
  for (int size : {0, 3, 40}) {
    std::vector<NSDictionary::Entry> entries;
    for (int i = 0; i < size; ++i) entries.push_back(entry("k" + std::to_string(i), i));
    // Repeats k1, so size 3 passes four entries and must count three, with k1 still in second
    // place but holding -1. Size 0 adds nothing, to keep that dictionary empty.
    if (size) entries.push_back(entry("k1", -1));
    auto packed = PackedMutableDictionary::withEntriesMovedFrom(entries, arena);
    EXPECT_EQ(packed->className(), "__NSDictionaryM");
    ASSERT_EQ(packed->count(), static_cast<std::size_t>(size)) << size;
    for (int i = 0; i < size; ++i) {
      EXPECT_EQ(as<NSString>(packed->entries()[i].key)->str(), "k" + std::to_string(i)) << size;
      EXPECT_EQ(as<NSNumber>(packed->objectForKey("k" + std::to_string(i)))->intValue(), i == 1 ? -1 : i) << size;
    }
    packed->setObjectForKey(NSNumber::numberWithInt(7), "new");
    EXPECT_EQ(as<NSNumber>(packed->objectForKey("new"))->intValue(), 7) << size;
    EXPECT_EQ(packed->count(), static_cast<std::size_t>(size) + 1) << size;
    if (size) {
      // Replacing k0 leaves the count alone and removing k2 lowers it by one, which cancels out
      // the "new" key: 3 + 1 - 1 = 3.
      packed->setObjectForKey(NSNumber::numberWithInt(70), "k0");
      packed->removeObjectForKey("k2");
      EXPECT_EQ(as<NSNumber>(packed->objectForKey("k0"))->intValue(), 70) << size;
      EXPECT_FALSE(packed->objectForKey("k2")) << size;
      EXPECT_EQ(packed->count(), static_cast<std::size_t>(size)) << size;
    }
    packed->removeAllObjects();
    EXPECT_EQ(packed->count(), 0u) << size;
    // A lookup must miss as well; an index not cleared with the entries would still lead
    // somewhere.
    EXPECT_FALSE(packed->objectForKey("new")) << size;
  }
}

TEST(PackedMutableDictionaryTest, FreesEachValueOnceWhetherOrNotAChangeMovedThem) {
  ObjectArena arena;
  for (bool changed : {false, true}) {
    std::vector<NSDictionary::Entry> entries{entry("a", 1), entry("b", 2)};
    // Taken before the entries are moved, while they still hold their values.
    std::weak_ptr<NSObject> first = entries[0].value, second = entries[1].value;
    auto packed = PackedMutableDictionary::withEntriesMovedFrom(entries, arena);
    // Only one of the two rounds makes this change, so both the untouched and the altered
    // dictionary are checked for letting go of their values.
    if (changed) packed->setObjectForKey(NSNumber::numberWithInt(3), "c");
    EXPECT_FALSE(first.expired());
    packed.reset();
    EXPECT_TRUE(first.expired()) << changed;
    EXPECT_TRUE(second.expired()) << changed;
  }
}
