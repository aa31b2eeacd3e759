/*
 * Checks NSJSONSerialization in both directions through two small helpers, one from text to
 * objects and one from objects to text. Reading is tested for values, malformed text, mutability
 * options and depth; writing for exact output, escaping and refusal of what JSON can't hold.
 * Strings with broken UTF-8 are treated differently on each side: the parser rejects the bytes,
 * while the writer puts replacement characters in their place. The round trip test ties the two
 * together by reading back what was written.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"

namespace {

id parse(const std::string& text, unsigned options = 0, NSErrorPtr* error = nullptr) {
  return NSJSONSerialization::JSONObjectWithData(*NSData::dataWithString(text), options, error);
}

// A refusal becomes the text "<nothing>", which is no JSON, so it shows up as a plain mismatch in
// the comparisons.
std::string write(const NSObject* object, unsigned options = 0) {
  auto data = NSJSONSerialization::dataWithJSONObject(object, options);
  return data ? data->toString() : "<nothing>";
}

TEST(JSONSerialization, ParsesNestedValues) {
  auto object = as<NSDictionary>(parse(R"({"a": [1, -2.5, true, null, "x\u00e9\ud83d\ude00"], "b": {}})"));
  ASSERT_TRUE(object);
  auto array = as<NSArray>(object->objectForKey("a"));
  ASSERT_EQ(array->count(), 5u);
  EXPECT_EQ(as<NSNumber>(array->objectAtIndex(0))->longLongValue(), 1);
  EXPECT_DOUBLE_EQ(as<NSNumber>(array->objectAtIndex(1))->doubleValue(), -2.5);
  // `true` has to stay a boolean, not turn into the number 1.
  EXPECT_EQ(as<NSNumber>(array->objectAtIndex(2))->kind(), NSNumber::Kind::Bool);
  EXPECT_TRUE(isKindOf<NSNull>(array->objectAtIndex(3)));
  EXPECT_EQ(array->objectAtIndex(4)->description(), "x\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(JSONSerialization, RejectsMalformedTextWithAnError) {
  // Among these are a trailing comma, a leading zero, text after the end, half a surrogate pair, a
  // raw line break in a string and a byte that is no UTF-8.
  const char* bad[] = {"", "{", "[1,]", "{\"a\" 1}", "[01]", "\"\\x\"", "[1] 2", "{1: 2}", "\"\\ud800\"",
                       "[\"a\nb\"]", "nul", "-", "1.", "[\"\xff\"]"};
  for (const char* text : bad) {
    NSErrorPtr error;
    // Fragments are allowed so that "nul", "-" and "1." fail for being malformed, not merely for
    // standing outside a container.
    EXPECT_FALSE(parse(text, NSJSONReadingAllowFragments, &error)) << text;
    ASSERT_TRUE(error) << text;
    EXPECT_EQ(error->domain(), "NSCocoaErrorDomain");
    EXPECT_EQ(error->code(), 3840);
  }
}

TEST(JSONSerialization, ContainersAndStringsAreMutableOnlyWhenAsked) {
  const std::string text = R"([{"k": "v", "k": "w", "\u006b2": [1]}, {"k": "x", "k2": []}])";
  for (unsigned options : {0u, unsigned{NSJSONReadingMutableContainers}, unsigned{NSJSONReadingMutableLeaves}}) {
    SCOPED_TRACE(options);
    // Only the container option makes arrays and dictionaries mutable; the leaves option affects
    // the strings.
    bool mutableContainers = options & NSJSONReadingMutableContainers;
    auto list = as<NSArray>(parse(text, options));
    ASSERT_TRUE(list);
    EXPECT_EQ(isKindOf<NSMutableArray>(list), mutableContainers);
    auto first = as<NSDictionary>(list->objectAtIndex(0));
    EXPECT_EQ(isKindOf<NSMutableDictionary>(first), mutableContainers);
    EXPECT_EQ(first->count(), 2u);
    EXPECT_EQ(first->objectForKey("k")->description(), "w");  // a repeated key keeps its last value
    EXPECT_EQ(isKindOf<NSMutableString>(first->objectForKey("k")), options == NSJSONReadingMutableLeaves);
    EXPECT_EQ(as<NSArray>(first->objectForKey("k2"))->count(), 1u);
    EXPECT_EQ(as<NSDictionary>(list->objectAtIndex(1))->objectForKey("k")->description(), "x");
    // The cast gives the same array under another type, so adding through it takes the count seen
    // through `list` from 2 to 3.
    if (auto changeable = as<NSMutableArray>(list)) {
      changeable->addObject(NSNull::null());
      EXPECT_EQ(list->count(), 3u);
    }
  }
}

TEST(JSONSerialization, FragmentsNeedTheOption) {
  // A bare value at the top is refused by default and accepted once the option is given.
  EXPECT_FALSE(parse("3"));
  EXPECT_EQ(as<NSNumber>(parse("3", NSJSONReadingAllowFragments))->longLongValue(), 3);
  EXPECT_EQ(parse("\"s\"", NSJSONReadingAllowFragments)->description(), "s");
}

TEST(JSONSerialization, DeepNestingFailsInsteadOfOverflowing) {
  // The brackets never close, so the text is wrong anyway; the point is that the parser returns an
  // answer where one nested call for each bracket would exhaust the stack.
  std::string deep(100000, '[');
  EXPECT_FALSE(parse(deep));
}

TEST(JSONSerialization, WritesCompactAndPretty) {
  auto object = NSDictionary::withStringKeys(
      {{"b", NSArray::arrayWithObjects({NSNumber::numberWithInt(1), NSNumber::numberWithBool(false)})},
       {"a", NSStr("q\"/\n")},
       {"c", NSNull::null()}});
  // A slash is written as \/, and without the sorting option the keys keep the order in which they
  // were given: b, a, c.
  EXPECT_EQ(write(object.get()), R"({"b":[1,false],"a":"q\"\/\n","c":null})");
  EXPECT_EQ(write(object.get(), NSJSONWritingPrettyPrinted | NSJSONWritingSortedKeys),
            "{\n  \"a\" : \"q\\\"\\/\\n\",\n  \"b\" : [\n    1,\n    false\n  ],\n  \"c\" : null\n}");
  EXPECT_EQ(write(NSDictionary::dictionary().get()), "{}");
  EXPECT_EQ(write(NSDictionary::withStringKeys({{"d", NSNumber::numberWithDouble(0.5)}}).get()), R"({"d":0.5})");
  // Decimal numbers are written as their text, kept or worked out.
  auto decimals = NSArray::arrayWithObjects({NSDecimalNumber::decimalNumberWithString("2.50e1"),
                                             NSDecimalNumber::decimalNumberWithString("-0.025"),
                                             NSDecimalNumber::decimalNumberWithString(std::string(39, '9'))});
  // The first two keep their spelling, even the exponent in 2.50e1. The 39 nines are one digit
  // more than a decimal number's 38, so they round up to 1 followed by 39 zeros.
  EXPECT_EQ(write(decimals.get()), "[2.50e1,-0.025,1" + std::string(39, '0') + "]");
}

TEST(JSONSerialization, LongStringsAreEscapedAndMendedAlongTheirWholeLength) {
  // Long plain stretches around the special bytes check that escaping still works far into a
  // string, and that the stretches themselves come through whole.
  const std::string run(40, 'a');
  const std::string page(5000, 'p');
  struct Case {
    std::string value;
    std::string written;
  };
  const Case cases[] = {
      {run + "/" + run + "\"" + run + "\x01", run + "\\/" + run + "\\\"" + run + "\\u0001"},
      {run + "\xe7\x99\xbe/" + run, run + "\xe7\x99\xbe\\/" + run},
      {run + "\xe7\x99\xbe" + run + "\xff/", run + "\xe7\x99\xbe" + run + "\xef\xbf\xbd\\/"},
      {page + "/" + page, page + "\\/" + page},
  };
  for (const Case& c : cases) {
    // Only the last 60 bytes go into the trace, which keeps the message for the 10001-byte case
    // short.
    SCOPED_TRACE(c.value.substr(c.value.size() > 60 ? c.value.size() - 60 : 0));
    // The string is written twice so that anything left over from the first would spoil the
    // second.
    auto array = NSArray::arrayWithObjects({NSStr(c.value), NSStr(c.value)});
    EXPECT_EQ(write(array.get()), "[\"" + c.written + "\",\"" + c.written + "\"]");
  }
}

TEST(JSONSerialization, WrittenTextReadsBackEqual) {
  // Broken bytes appear in values and in a key. c3 lacks its second byte, ed a0 80 encodes a
  // surrogate and c0 af is an overlong form; the last two yield one replacement for each byte,
  // three and two.
  auto strings = NSArray::arrayWithObjects(
      {NSStr("bad\xff"), NSStr("caf\xc3"), NSDictionary::withStringKeys({{"k\xfe", NSNumber::numberWithInt(1)}}),
       NSStr("\xed\xa0\x80 and \xc0\xaf"), NSStr("caf\xc3\xa9")});
  auto data = NSJSONSerialization::dataWithJSONObject(strings.get());
  ASSERT_TRUE(data);
  EXPECT_EQ(data->toString(),
            "[\"bad\xef\xbf\xbd\",\"caf\xef\xbf\xbd\",{\"k\xef\xbf\xbd\":1},"
            "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd and \xef\xbf\xbd\xef\xbf\xbd\",\"caf\xc3\xa9\"]");
  NSErrorPtr error;
  auto read = as<NSArray>(NSJSONSerialization::JSONObjectWithData(*data, 0, &error));
  ASSERT_TRUE(read) << error->description();
  EXPECT_EQ(read->objectAtIndex(0)->description(), "bad\xef\xbf\xbd");
  // The key was mended as well, so it is looked up by its replaced spelling.
  EXPECT_EQ(as<NSDictionary>(read->objectAtIndex(2))->objectForKey("k\xef\xbf\xbd")->description(), "1");

  // The list covers both zeros, a very large value and the negative number closest to zero that a
  // double can hold.
  for (double value : {-0.0, 0.0, -1.5, 1e300, -5e-324}) {
    auto numbers = NSArray::arrayWithObjects({NSNumber::numberWithDouble(value)});
    auto text = NSJSONSerialization::dataWithJSONObject(numbers.get());
    ASSERT_TRUE(text) << value;
    auto back = as<NSArray>(NSJSONSerialization::JSONObjectWithData(*text));
    ASSERT_TRUE(back) << text->toString();
    auto number = as<NSNumber>(back->firstObject());
    EXPECT_EQ(number->doubleValue(), value) << text->toString();
    // -0.0 == 0.0 is true, so the comparison above can't notice a lost minus sign.
    EXPECT_EQ(std::signbit(number->doubleValue()), std::signbit(value)) << text->toString();
  }
}

TEST(JSONSerialization, RefusesObjectsThatAreNoJSON) {
  auto withDate = NSDictionary::withStringKeys({{"d", NSDate::date()}});
  auto withNaN = NSDictionary::withStringKeys({{"n", NSNumber::numberWithDouble(std::nan(""))}});
  // Built through the constructor that takes pairs of objects, since the key here is a number and
  // not a string.
  auto numberKey = std::make_shared<NSDictionary>(std::initializer_list<std::pair<id, id>>{{NSNumber::numberWithInt(1), NSStr("x")}});
  auto topLevelString = NSStr("top");
  // The vector keeps the objects alive while the loop works with raw pointers to them.
  const std::vector<id> objects = {withDate, withNaN, numberKey, topLevelString};
  for (const id& held : objects) {
    const NSObject* object = held.get();
    EXPECT_FALSE(NSJSONSerialization::isValidJSONObject(object));
    NSErrorPtr error;
    // The writer has to agree with the validity check and refuse with an error; the lone string
    // fails because fragments aren't asked for.
    EXPECT_FALSE(NSJSONSerialization::dataWithJSONObject(object, 0, &error));
    EXPECT_TRUE(error);
  }
}

}  // namespace
