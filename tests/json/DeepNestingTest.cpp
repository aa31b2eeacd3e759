// Documents and trees nested far deeper than any stack holds frames for: with
// the nesting limit off they are read and written whole, at the default limit
// refused with "Nested too deep"; never a crash.

#include <gtest/gtest.h>

#include <string>

#include "json/VJJsonParser.h"
#include "json/VJJsonWriter.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNull.h"
#include "tests/json/TraceMatchers.h"

namespace {

constexpr int kLevels = 100000;

std::string repeated(const std::string& part, int times) {
  std::string text;
  text.reserve(part.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// Arrays holding an object holding an array..., each container the only
// member of the one around it.
std::string alternating(int levels) {
  return repeated("[{\"a\":", levels / 2) + "null" + repeated("}]", levels / 2);
}

// Containers met going down through first elements and "a" members.
int nestingOf(const id& value) {
  int levels = 0;
  const NSObject* current = value.get();
  while (current) {
    if (auto* array = dynamic_cast<const NSArray*>(current)) {
      current = array->firstObject().get();
    } else if (auto* dictionary = dynamic_cast<const NSDictionary*>(current)) {
      current = dictionary->objectForKey("a").get();
    } else {
      break;
    }
    ++levels;
  }
  return levels;
}

// A tree made by a caller: `levels` containers, arrays or objects under "a".
id deepTree(int levels, bool objects) {
  id value = NSNull::null();
  for (int i = 0; i < levels; ++i) {
    if (objects) {
      auto dictionary = NSMutableDictionary::dictionary();
      dictionary->setObjectForKey(value, "a");
      value = dictionary;
    } else {
      value = NSMutableArray::arrayWithObjects({value});
    }
  }
  return value;
}

struct Document {
  const char* name;
  std::string text;
  // What the first error of an unlimited parse is; empty when it parses.
  TraceEntry cause;
  TraceEntry enclosingLevel;
  std::size_t traceLength = 0;
};

std::vector<Document> deepDocuments() {
  return {
      {"closed arrays", std::string(kLevels, '[') + std::string(kLevels, ']'), {}, {}},
      {"closed objects", repeated("{\"a\":", kLevels) + "null" + std::string(kLevels, '}'), {}, {}},
      {"arrays and objects", alternating(kLevels), {}, {}},
      {"unclosed arrays",
       std::string(kLevels, '['),
       {11, "End of input while parsing array"},
       {3, "Expected value while parsing array"},
       kLevels},
      {"unclosed objects",
       repeated("{\"a\":", kLevels),
       {11, "Unexpected end of string"},
       {3, "Object value expected for key: a"},
       kLevels + 1},
      {"bad value at the bottom",
       std::string(kLevels, '[') + "x" + std::string(kLevels, ']'),
       {3, "Unrecognised leading character"},
       {3, "Expected value while parsing array"},
       kLevels + 1},
  };
}

}  // namespace

TEST(DeepNestingTest, DeepDocumentsAreReadWholeWithoutALimitAndRefusedAtTheDefault) {
  for (const Document& document : deepDocuments()) {
    SCOPED_TRACE(document.name);
    const NSString text(document.text);
    VJJsonParser parser;
    parser.setMaxDepth(0);
    id value = parser.objectWithString(&text);
    if (document.cause.second.empty()) {
      ASSERT_NE(value, nullptr) << traceOf(parser).front().second;
      EXPECT_EQ(nestingOf(value), kLevels);
      VJJsonWriter writer;
      writer.setMaxDepth(0);
      auto written = writer.stringWithObject(value.get());
      ASSERT_NE(written, nullptr);
      EXPECT_TRUE(written->str() == document.text);
    } else {
      // Every level gives up with its own error.
      EXPECT_EQ(value, nullptr);
      Trace trace = traceOf(parser);
      ASSERT_EQ(trace.size(), document.traceLength);
      EXPECT_EQ(trace.front(), document.cause);
      EXPECT_EQ(trace[1], document.enclosingLevel);
      EXPECT_EQ(trace.back(), document.enclosingLevel);
    }

    parser.setMaxDepth(VJJsonBase::kDefaultMaxDepth);
    EXPECT_EQ(parser.objectWithString(&text), nullptr);
    Trace trace = traceOf(parser);
    ASSERT_EQ(trace.size(), VJJsonBase::kDefaultMaxDepth + 1);
    EXPECT_EQ(trace.front(), TraceEntry(7, "Nested too deep"));
  }
}

TEST(DeepNestingTest, DeepTreesAreWrittenWholeWithoutALimitAndRefusedAtTheDefault) {
  for (bool objects : {false, true}) {
    SCOPED_TRACE(objects ? "objects" : "arrays");
    id tree = deepTree(kLevels, objects);
    std::string expected = objects ? repeated("{\"a\":", kLevels) + "null" + std::string(kLevels, '}')
                                   : std::string(kLevels, '[') + "null" + std::string(kLevels, ']');
    VJJsonWriter writer;
    writer.setMaxDepth(0);
    auto written = writer.stringWithObject(tree.get());
    ASSERT_NE(written, nullptr);
    EXPECT_TRUE(written->str() == expected);

    writer.setMaxDepth(VJJsonBase::kDefaultMaxDepth);
    EXPECT_EQ(writer.stringWithObject(tree.get()), nullptr);
    Trace trace = traceOf(writer);
    ASSERT_EQ(trace.size(), objects ? VJJsonBase::kDefaultMaxDepth + 1 : 1u);
    EXPECT_EQ(trace.front(), TraceEntry(7, "Nested too deep"));
    if (objects) {
      EXPECT_EQ(trace.back(), TraceEntry(1, "Unsupported value for key a in object"));
    }
  }
}
