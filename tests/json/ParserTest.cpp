/*
 * Checks what the parser accepts, which objects it builds and which errors it leaves. Inputs go
 * through parseFragment where scalars are allowed and through objectWithString where a container
 * is required. Accepted values are compared through the writer's compact text or by inspecting the
 * objects; refused ones through traceOf, which lists the errors with the cause first. Most tables
 * use a new parser for each case, so a trace cannot be left over from the case before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json/VJJsonParser.h"
#include "json/VJJsonWriter.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "tests/json/TraceMatchers.h"

namespace {

// Takes a string_view and copies it with its length, so a U+0000 inside the input reaches the
// parser. The caller passes the parser in order to read its trace afterwards.
id parseFragment(VJJsonParser& parser, std::string_view text) {
  NSString input{std::string(text)};
  return parser.fragmentWithString(&input);
}

// The parsed value written back compactly, in the order the parser kept.
std::string rewritten(const id& value) {
  VJJsonWriter writer;
  auto text = writer.stringWithFragment(value.get());
  return text ? text->str() : "<unwritable>";
}

}  // namespace

TEST(ParserTest, AcceptedTextsAndTheValuesTheyGive) {
  // The input carries its own length for the sake of the case with U+0000: its 7 bytes are [1],
  // the zero byte and [2], of which only the first three are read.
  struct Case {
    std::string_view input;
    std::string_view written;
  } cases[] = {
      {"[1 2]", "[1,2]"},  // the comma between elements is optional
      {"{\"a\":1 \"b\":2}", "{\"a\":1,\"b\":2}"},
      {" \t\r\n\v\f{ \"a\" : [ true , false , null ] } \n", "{\"a\":[true,false,null]}"},
      {"{\"a\":1,\"a\":2}", "{\"a\":2}"},
      {"{\"a\":1,\"b\":2,\"a\":3}", "{\"a\":3,\"b\":2}"},  // a repeated key keeps its first place
      // A key is the same key however it is spelt.
      {"{\"a\":1,\"\\u0061\":2}", "{\"a\":2}"},
      {"{\"\\u0061\":1,\"a\":2}", "{\"a\":2}"},
      {"{\"a\xFF\":1}", "{\"a\xEF\xBF\xBD\":1}"},
      {"[[],{}]", "[[],{}]"},
      {"-0", "-0"},
      {"0.5", "0.5"},
      {"1E+2", "1E+2"},
      {"-12.50e-3", "-12.50e-3"},
      {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
      {"\"a\\/b\"", "\"a/b\""},
      {"\"\\u00e9\\u00E9\"", "\"\xC3\xA9\xC3\xA9\""},
      {"\"\\ud834\\udd1e\"", "\"\xF0\x9D\x84\x9E\""},
      {"\"\\b\\f\\n\\r\\t\\\"\\\\\"", "\"\\b\\f\\n\\r\\t\\\"\\\\\""},
      {"\"\\u0000\"", "\"\\u0000\""},
      {"\"\xE4\xB8\xAD\xE6\x96\x87 and \\\"quoted\\\" text\"", "\"\xE4\xB8\xAD\xE6\x96\x87 and \\\"quoted\\\" text\""},
      {"\"\x7F\"", "\"\x7F\""},
      // Text holding U+0000 ends there.
      {std::string_view("[1]\0[2]", 7), "[1]"},
  };
  for (const auto& c : cases) {
    VJJsonParser parser;
    id value = parseFragment(parser, c.input);
    ASSERT_NE(value, nullptr) << c.input << " " << traceOf(parser).size();
    EXPECT_EQ(rewritten(value), c.written) << c.input;
    // After a success on a new parser the trace is null, not an empty array.
    EXPECT_EQ(parser.errorTrace(), nullptr);
  }
}

TEST(ParserTest, ValuesAreMutableContainersDecimalsBooleansAndTheNullSingleton) {
  VJJsonParser parser;
  auto object = as<NSDictionary>(parser.objectWithString(
      NSStr("{\"list\":[\"text\", 1.50, true, false, null], \"inner\":{}}").get()));
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(isKindOf<NSMutableDictionary>(object));
  auto list = as<NSArray>(object->objectForKey("list"));
  EXPECT_TRUE(isKindOf<NSMutableArray>(list));
  EXPECT_TRUE(isKindOf<NSMutableDictionary>(object->objectForKey("inner")));
  // Strings are mutable as well as containers, which callers may rely on to edit a parsed document
  // in place.
  EXPECT_TRUE(isKindOf<NSMutableString>(list->objectAtIndex(0)));

  auto decimal = as<NSDecimalNumber>(list->objectAtIndex(1));
  ASSERT_NE(decimal, nullptr);
  // The description keeps the trailing zero, which a plain double could not.
  EXPECT_EQ(decimal->description(), "1.50");
  EXPECT_DOUBLE_EQ(decimal->doubleValue(), 1.5);

  // The type code "c" marks a boolean, so true cannot be mistaken for the number 1 when it is
  // written again.
  EXPECT_STREQ(as<NSNumber>(list->objectAtIndex(2))->objCType(), "c");
  EXPECT_TRUE(as<NSNumber>(list->objectAtIndex(2))->boolValue());
  EXPECT_FALSE(as<NSNumber>(list->objectAtIndex(3))->boolValue());
  // A JSON null is an object, compared here by pointer. A null pointer would mean a failure or an
  // absent member instead.
  EXPECT_EQ(list->objectAtIndex(4), NSNull::null());
}

TEST(ParserTest, MalformedUtf8InStringsBecomesReplacementCharacters) {
  VJJsonParser parser;
  auto text = as<NSString>(parseFragment(parser, "\"a\xFF" "b\xE4\xB8\""));
  ASSERT_NE(text, nullptr);
  // Each bad byte becomes one U+FFFD: one for FF, and two for E4 B8, whose third byte is missing.
  // The closing quote after them must still end the string.
  EXPECT_EQ(text->str(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(isValidUtf8(text->str()));
}

// Three-byte characters, the most common beyond ASCII, with the lead bytes
// whose second byte has a narrower range, in the middle of longer text.
TEST(ParserTest, ThreeByteCharactersAreKeptOnlyWhenWellFormed) {
  struct Case {
    const char* bytes;
    bool wellFormed;
  } cases[] = {
      {"\xE4\xB8\xAD\xE6\x96\x87", true},   // CJK
      {"\xE0\xA0\x80", true},               // the first three-byte character
      {"\xED\x9F\xBF", true},               // the last one before the surrogates
      {"\xEF\xBF\xBD", true},               // the replacement character itself
      {"\xE0\x80\x80", false},              // overlong
      {"\xED\xA0\x80", false},              // a surrogate
      {"\xE4\xB8\x41", false},              // a broken continuation
      {"\xE4\x41\xAD", false},
  };
  VJJsonParser parser;
  for (const auto& c : cases) {
    // The bytes stand between ASCII letters, so a broken sequence that took in too much would also
    // damage its neighbours.
    std::string inner = std::string("x") + c.bytes + "yz";
    auto text = as<NSString>(parseFragment(parser, "\"" + inner + "\""));
    ASSERT_NE(text, nullptr) << inner;
    // Works in both directions: well-formed bytes must come back unchanged, and malformed ones
    // must not.
    EXPECT_EQ(text->str() == inner, c.wellFormed) << inner;
    EXPECT_TRUE(isValidUtf8(text->str())) << inner;
  }
}

TEST(ParserTest, NumbersBelowTheSmallestDoubleReadAsZeroOfTheirSign) {
  struct Case {
    std::string_view input;
    // The expected sign of the zero, which the value alone cannot show.
    bool negative;
  } cases[] = {
      {"1e-400", false}, {"-1e-400", true}, {"1e-324", false}, {"-2.5e-330", true}, {"123e-500", false},
      {"1000000000000000000000e-350", false},  // many digits, still below
  };
  // The smallest double is about 4.9e-324. The case 1e-324 is less than half of that, so it rounds
  // to zero and not up to the smallest value; 123e-500 is far below.
  for (const auto& c : cases) {
    VJJsonParser parser;
    auto list = as<NSArray>(parseFragment(parser, "[" + std::string(c.input) + "]"));
    ASSERT_NE(list, nullptr) << c.input << ": " << traceOf(parser).front().second;
    auto number = as<NSNumber>(list->firstObject());
    ASSERT_NE(number, nullptr) << c.input;
    EXPECT_EQ(number->doubleValue(), 0.0) << c.input;
    // Needed beside the comparison above, because -0.0 equals 0.0.
    EXPECT_EQ(std::signbit(number->doubleValue()), c.negative) << c.input;
  }
}

TEST(ParserTest, ScalarsAreFragmentsButNotObjects) {
  for (const char* scalar : {"42", "\"text\"", "true", "false", "null"}) {
    VJJsonParser parser;
    EXPECT_NE(parseFragment(parser, scalar), nullptr) << scalar;
    // The same text was just accepted as a fragment, so the refusal concerns only the kind of
    // value. That is why the trace has the single code 4 entry and no syntax error.
    EXPECT_EQ(parser.objectWithString(NSStr(scalar).get()), nullptr) << scalar;
    EXPECT_EQ(traceOf(parser), (Trace{{4, "Valid fragment, but not JSON"}})) << scalar;
  }
}

TEST(ParserTest, AbsentInputIsReported) {
  VJJsonParser parser;
  // A null input must end in an error with a code of its own, distinct from the code 11 that an
  // empty string gives.
  EXPECT_EQ(parser.fragmentWithString(nullptr), nullptr);
  EXPECT_EQ(traceOf(parser), (Trace{{12, "Input was 'nil'"}}));
}

TEST(ParserTest, FailuresLeaveOneErrorPerLevelThatGivesUp) {
  // The entry an array adds when one of its elements fails. It follows the element's own entries,
  // since the inner level gives up first.
  const TraceEntry inArray{3, "Expected value while parsing array"};
  const TraceEntry brokenEscape{6, "Broken unicode character"};
  struct Case {
    std::string input;
    // Cause first, then one entry for each level outwards. For {"k":[1,x]} that is the value, the
    // array and the key.
    Trace trace;
  } cases[] = {
      {"", {{11, "Unexpected end of string"}}},
      {" \n\t ", {{11, "Unexpected end of string"}}},
      {"{} x", {{10, "Garbage after JSON"}}},
      {"[1]]", {{10, "Garbage after JSON"}}},
      {"1 2", {{10, "Garbage after JSON"}}},
      {"[1,]", {{9, "Trailing comma disallowed in array"}}},
      {"[1, \n ]", {{9, "Trailing comma disallowed in array"}}},
      {"{\"a\":1 , }", {{9, "Trailing comma disallowed in object"}}},
      {"{a:1}", {{3, "Object key string expected"}}},
      {"{\"a\" 1}", {{3, "Expected ':' separating key and value"}}},
      {"{\"a\":}", {{3, "Unrecognised leading character"}, {3, "Object value expected for key: a"}}},
      {"{\"k\":[1,x]}", {{3, "Unrecognised leading character"}, inArray, {3, "Object value expected for key: k"}}},
      {"[", {{11, "End of input while parsing array"}}},
      {"[1,", {{11, "End of input while parsing array"}}},
      {"[  ", {{11, "Unexpected end of string"}, inArray}},
      {"{", {{11, "End of input while parsing object"}}},
      {"{\"a\":1", {{11, "End of input while parsing object"}}},
      {"{  ", {{3, "Object key string expected"}}},
      {"{\"a", {{5, "Unescaped control character '0x0'"}, {3, "Object key string expected"}}},
      {"[,1]", {{3, "Unrecognised leading character"}, inArray}},
      {"\xC3\xA9", {{3, "Unrecognised leading character"}}},
      {"[tru]", {{3, "Expected 'true'"}, inArray}},
      {"fals", {{3, "Expected 'false'"}}},
      {"nul", {{3, "Expected 'null'"}}},
      {"[-]", {{2, "No digits after initial minus"}, inArray}},
      {"[-a]", {{2, "No digits after initial minus"}, inArray}},
      {"[01]", {{2, "Leading 0 disallowed in number"}, inArray}},
      {"[1.]", {{2, "No digits after decimal point"}, inArray}},
      {"[1e]", {{2, "No digits after exponent"}, inArray}},
      {"[1E+]", {{2, "No digits after exponent"}, inArray}},
      {"[+1]", {{2, "Leading + disallowed in number"}, inArray}},
      {"1e999", {{2, "Failed creating decimal instance"}}},
      {"[1e999]", {{2, "Failed creating decimal instance"}, inArray}},
      {"{\"a\":[" + std::string(310, '9') + "]}",
       {{2, "Failed creating decimal instance"}, inArray, {3, "Object value expected for key: a"}}},
      {"{\"k\\u00e9\\\"y\":x}", {{3, "Unrecognised leading character"}, {3, "Object value expected for key: k\u00e9\"y"}}},
      {"[\"a\\N\"]", {{8, "Illegal escape sequence '0x4e'"}, inArray}},
      {"[\"\\\xC3\xA9\"]", {{8, "Illegal escape sequence '0xffc3'"}, inArray}},
      {"[\"\\", {{8, "Illegal escape sequence '0x0'"}, inArray}},
      {"[\"a\tb\"]", {{5, "Unescaped control character '0x9'"}, inArray}},
      {"[\"abc", {{5, "Unescaped control character '0x0'"}, inArray}},
      {"[\"abc\\n", {{11, "Unexpected EOF while parsing string"}, inArray}},
      {"[\"\\ud834x\"]", {{6, "Missing low character in surrogate pair"}, brokenEscape, inArray}},
      {"[\"\\ud834\"]", {{6, "Missing low character in surrogate pair"}, brokenEscape, inArray}},
      {"[\"\\udd1e\"]", {{6, "Invalid high character in surrogate pair"}, brokenEscape, inArray}},
      {"[\"\\ud834\\u0041\"]", {{6, "Invalid low surrogate char"}, brokenEscape, inArray}},
      {"[\"\\u12g4\"]",
       {{6, "Missing hex digit in quad"}, {6, "Missing hex quad"}, brokenEscape, inArray}},
      {"[\"\\u00",
       {{6, "Missing hex digit in quad"}, {6, "Missing hex quad"}, brokenEscape, inArray}},
      {"[\"\\ud834\\u12\"]",
       {{6, "Missing hex digit in quad"}, {6, "Missing low character in surrogate pair"}, brokenEscape, inArray}},
  };
  for (const auto& c : cases) {
    // A new parser for each case, so the trace holds this failure alone.
    VJJsonParser parser;
    EXPECT_EQ(parseFragment(parser, c.input), nullptr) << c.input;
    // The whole trace is compared, so extra or missing levels fail too. Small differences in input
    // matter: "[" is reported by the array alone with code 11, while "[  " goes on to look for a
    // value and gets code 11 and then the array's code 3. In the escape case, 0xffc3 is the byte
    // C3 widened with its sign to 16 bits. The 310 nines come to about 1e310, above the largest
    // double of about 1.8e308.
    EXPECT_EQ(traceOf(parser), c.trace) << c.input;
  }
}

TEST(ParserTest, ARepeatedKeyInALargeObjectKeepsItsFirstPlaceAndLastValue) {
  std::string text = "{";
  // Every member ends with a comma, including the last, because the repeated key is added after
  // the loop.
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"k\\u0037\":\"again\"}";  // "k7", spelt with an escape
  VJJsonParser parser;
  auto dictionary = as<NSDictionary>(parser.objectWithString(NSStr(text).get()));
  ASSERT_NE(dictionary, nullptr);
  // The text has 41 members, but the repeated one adds no entry.
  ASSERT_EQ(dictionary->count(), 40u);
  // Entries stand in the order of first appearance, so k7 stays at index 7 and does not move to
  // the end.
  EXPECT_EQ(as<NSString>(dictionary->entries()[7].key)->str(), "k7");
  EXPECT_EQ(as<NSString>(dictionary->objectForKey("k7"))->str(), "again");
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(as<NSString>(dictionary->entries()[i].key)->str(), "k" + std::to_string(i));
    // The value of k7 is now a string and was checked above; the others must still hold their own
    // number.
    if (i != 7) {
      EXPECT_EQ(as<NSNumber>(dictionary->objectForKey("k" + std::to_string(i)))->intValue(), i);
    }
  }
}

TEST(ParserTest, EveryObjectGetsItsOwnKeysWhenAllTheirSpellingsRepeat) {
  // More distinct keys than the parser keeps at hand, in two objects, so keys
  // met again are partly ones it still holds and partly ones it dropped.
  std::string object = "{";
  // The comma goes before every key but the first, which leaves no trailing comma for the parser
  // to refuse.
  for (int i = 0; i < 600; ++i) object += (i ? ",\"key" : "\"key") + std::to_string(i) + "\":" + std::to_string(i);
  object += "}";
  VJJsonParser parser;
  // The same text twice in one array: every key of the second object has been met before in the
  // same parse.
  auto list = as<NSArray>(parser.objectWithString(NSStr("[" + object + "," + object + "]").get()));
  ASSERT_NE(list, nullptr);
  for (const id& element : *list) {
    auto dictionary = as<NSDictionary>(element);
    ASSERT_EQ(dictionary->count(), 600u);
    for (int i = 0; i < 600; ++i) {
      auto number = as<NSNumber>(dictionary->objectForKey("key" + std::to_string(i)));
      ASSERT_NE(number, nullptr) << i;
      // Each value equals the index in its key, so a key mixed up with another would show as a
      // wrong number.
      EXPECT_EQ(number->stringValue(), std::to_string(i));
    }
  }
}
