/*
 * Checks that a parsed document behaves as a complete, ordinary object tree even though inner
 * containers may be made only when they are looked at. Documents are built as text, parsed, then
 * read from several threads, kept beyond the life of their source, or changed, and the result is
 * compared through the text the writer gives for it. Because writing visits every member, it also
 * serves as the first full read of a document.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "json/VJJsonParser.h"
#include "json/VJJsonWriter.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"

namespace {

// Groups of items with strings, numbers, literals and inner containers.
std::string catalogue(int groups) {
  std::string text = "{\"version\":3,\"groups\":[";
  for (int g = 0; g < groups; ++g) {
    text += std::string(g ? "," : "") + "{\"name\":\"group \\u00e9" + std::to_string(g) + "\",\"items\":[";
    for (int i = 0; i < 30; ++i) {
      // The score runs on across groups, 30 to each, so item 29 of group 1 has 1 * 30 + 29 and the
      // fixed .5, which is 59.5. Odd items are seen.
      text += std::string(i ? "," : "") + "{\"title\":\"item " + std::to_string(i) + "\",\"score\":" +
              std::to_string(g * 30 + i) + ".5,\"tags\":[\"a\",\"b\"],\"seen\":" + (i % 2 ? "true" : "false") +
              ",\"layout\":{\"width\":" + std::to_string(i) + ",\"ratio\":-1.5e-3},\"extra\":null}";
    }
    text += "]}";
  }
  return text + "],\"complete\":true}";
}

std::string written(const NSObject* value) {
  VJJsonWriter writer;
  auto text = writer.stringWithObject(value);
  return text ? text->str() : "<unwritable>";
}

}  // namespace

TEST(LazyDocumentTest, ThreadsReadingOneParsedDocumentAtOnceEachSeeItWhole) {
  std::string text = catalogue(40);
  VJJsonParser alone;
  // The expected text comes from a parse of its own, so each document shared below has not been
  // read by anyone when its threads start.
  const std::string whole = written(alone.objectWithString(NSStr(text).get()).get());
  // The literal is split because a hex escape takes in every hex digit that follows, and would
  // swallow the 39.
  ASSERT_NE(whole.find("group \xC3\xA9" "39"), std::string::npos);
  for (int round = 0; round < 5; ++round) {
    VJJsonParser parser;
    id document = parser.objectWithString(NSStr(text).get());
    ASSERT_NE(document, nullptr);
    // Sized before the threads start, so each one writes to its own element and the vector never
    // moves.
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
      // The index is copied because the loop changes it. The rest is captured by reference, which
      // holds because all threads are joined before the round ends.
      threads.emplace_back([&, t] { seen[t] = written(document.get()); });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& one : seen) EXPECT_TRUE(one == whole) << one.substr(0, 200);
  }
}

TEST(LazyDocumentTest, AnInnerContainerOutlivesTheRootTheParserAndTheInput) {
  std::string text = catalogue(3);
  id group;
  {
    auto input = NSMutableString::stringWithCapacity(0);
    input->appendString(text);
    VJJsonParser parser;
    auto root = as<NSDictionary>(parser.objectWithString(input.get()));
    ASSERT_NE(root, nullptr);
    group = as<NSArray>(root->objectForKey("groups"))->objectAtIndex(1);
    // The source text is overwritten and then, with the parser and the root, goes out of scope.
    // Only the inner group is still held, and its members are first looked at after that.
    input->setString("[]");
  }
  auto items = as<NSArray>(as<NSDictionary>(group)->objectForKey("items"));
  ASSERT_EQ(items->count(), 30u);
  auto item = as<NSDictionary>(items->lastObject());
  EXPECT_EQ(written(item.get()),
            "{\"title\":\"item 29\",\"score\":59.5,\"tags\":[\"a\",\"b\"],\"seen\":true,"
            "\"layout\":{\"width\":29,\"ratio\":-1.5e-3},\"extra\":null}");
  EXPECT_EQ(as<NSString>(as<NSDictionary>(group)->objectForKey("name"))->str(), "group \xC3\xA9" "1");
}

TEST(LazyDocumentTest, MembersAreMadeOnceAndKeepTheirChanges) {
  // Each inner container long enough to be made only when looked at.
  const std::string filler(2000, '.');
  VJJsonParser parser;
  auto root = as<NSArray>(parser.objectWithString(
      NSStr("[[\"x\",\"" + filler + "\"],{\"a\":[1],\"f\":\"" + filler + "\"},[2,\"" + filler + "\"]]").get()));
  ASSERT_NE(root, nullptr);
  // A change made before the first look at a container's members, and one
  // to a member made: both stay.
  as<NSMutableArray>(root->objectAtIndex(2))->addObject(NSNumber::numberWithInt(3));
  // This changes the member itself, so the later removal of its neighbour from the same array must
  // leave "xy" in place.
  as<NSMutableString>(as<NSArray>(root->objectAtIndex(0))->firstObject())->appendString("y");
  auto object = as<NSMutableDictionary>(root->objectAtIndex(1));
  // Compares pointers: two lookups must give the same object, or a change made through one would
  // be lost to the other.
  EXPECT_EQ(object->objectForKey("a"), object->objectForKey("a"));
  object->setObjectForKey(NSStr("b"), "b");
  object->removeObjectForKey("f");
  as<NSMutableArray>(root->objectAtIndex(0))->removeLastObject();
  // The 3 was appended after the filler, so the filler is still at index 1 and its removal leaves
  // [2,3].
  as<NSMutableArray>(root->objectAtIndex(2))->removeObjectAtIndex(1);
  EXPECT_EQ(written(root.get()), "[[\"xy\"],{\"a\":[1],\"b\":\"b\"},[2,3]]");
}
