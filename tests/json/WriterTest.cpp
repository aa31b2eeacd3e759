#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "json/VJJsonParser.h"
#include "json/VJJsonWriter.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "tests/json/TraceMatchers.h"

namespace {

class Proxied : public NSObject, public VJJsonProxying {
 public:
  explicit Proxied(id standIn) : standIn_(std::move(standIn)) {}
  NS_DECLARE_CLASS(Proxied)
  id proxyForJson() const override { return standIn_ ? standIn_ : std::const_pointer_cast<NSObject>(shared_from_this()); }

 private:
  id standIn_;  // nothing: the object stands in for itself
};

// Stands in as the text of its value written as JSON, by a writer of its own,
// while the writer that asked is in the middle of its document.
class WrittenWhileAsked : public NSObject, public VJJsonProxying {
 public:
  explicit WrittenWhileAsked(id value) : value_(std::move(value)) {}
  NS_DECLARE_CLASS(WrittenWhileAsked)
  id proxyForJson() const override { return VJJsonWriter().stringWithObject(value_.get()); }

 private:
  id value_;
};

// Adds the pairs in the order given, which the tests of unsorted output depend on. Note that
// setObjectForKey takes the value first and the key second.
std::shared_ptr<NSMutableDictionary> dictionaryOf(std::initializer_list<std::pair<std::string, id>> pairs) {
  auto dictionary = NSMutableDictionary::dictionary();
  for (const auto& [key, value] : pairs) dictionary->setObjectForKey(value, key);
  return dictionary;
}

// The count includes the innermost empty array, so the loop starts at 1: three levels give [[[]]].
// Zero also gives one array.
id nestedArrays(int levels) {
  id value = NSArray::array();
  for (int i = 1; i < levels; ++i) value = NSArray::arrayWithObjects({value});
  return value;
}

// Lets a failed write appear in the test output as a mismatch, where reading through the null
// pointer would crash.
std::string textOf(const std::shared_ptr<NSString>& text) { return text ? text->str() : "<nothing>"; }

}  // namespace

TEST(WriterTest, ScalarsAreFragmentsButNotObjects) {
  struct Case {
    id value;
    std::string text;
  } cases[] = {
      {NSStr("text"), "\"text\""},
      {NSNumber::numberWithBool(true), "true"},
      {NSNumber::numberWithBool(false), "false"},
      {NSNumber::numberWithInt(-42), "-42"},
      {NSNumber::numberWithDouble(0.25), "0.25"},
      {NSDecimalNumber::decimalNumberWithString("1.50"), "1.50"},
      {NSDecimalNumber::decimalNumberWithString("-0.025"), "-0.025"},
      {NSDecimalNumber::decimalNumberWithString("-1.5e-3"), "-1.5e-3"},
      {NSDecimalNumber::decimalNumberWithString(std::string(39, '9')), "1" + std::string(39, '0')},
      {NSNull::null(), "null"},
  };
  for (const auto& c : cases) {
    VJJsonWriter writer;
    // Decimals keep their spelling up to 38 digits. The 39 nines are one digit too many and round
    // up to 10^39, written as a 1 and 39 zeros.
    EXPECT_EQ(textOf(writer.stringWithFragment(c.value.get())), c.text);
    EXPECT_EQ(writer.errorTrace(), nullptr);
    // The same value on the same writer is refused as a document, and only now does the trace
    // appear.
    EXPECT_EQ(writer.stringWithObject(c.value.get()), nullptr) << c.text;
    EXPECT_EQ(traceOf(writer), (Trace{{4, "Not valid type for JSON"}})) << c.text;
  }
}

TEST(WriterTest, StringsEscapeOnlyQuotesBackslashesAndControlCharacters) {
  VJJsonWriter writer;
  // The zero byte is added as a character because it would end the literal early. The space after
  // \x1F stops the hex escape.
  NSString text(std::string("q\" b\\ n\n t\t r\r b\b f\f u\x1F z") + '\0' + " /\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(textOf(writer.stringWithFragment(&text)),
            "\"q\\\" b\\\\ n\\n t\\t r\\r b\\b f\\f u\\u001f z\\u0000 /\xE4\xB8\xAD\xF0\x9F\x98\x80\"");
  // Nothing here needs an escape, so the output must be the same bytes between quotes, however the
  // writer splits them up.
  NSString plain("\xE4\xB8\xAD\xE6\x96\x87 plain text that is longer than one block");
  EXPECT_EQ(textOf(writer.stringWithFragment(&plain)), "\"" + plain.str() + "\"");
}

TEST(WriterTest, KeysFollowTheDictionaryOrUTF16OrderWhenSorted) {
  auto inner = dictionaryOf({{"z", NSNumber::numberWithInt(1)}, {"a", NSNumber::numberWithInt(2)}});
  // U+E000 sorts after a supplementary character in UTF-16, before it in UTF-8.
  auto outer = dictionaryOf({{"\xEE\x80\x80", NSNull::null()},
                             {"b", inner},
                             {"\xF0\x9F\x98\x80", NSNull::null()},
                             {"a", NSArray::arrayWithObjects({inner})}});
  VJJsonWriter writer;
  // Without sorting, both levels keep the order of insertion, so z stays before a in the inner
  // object.
  EXPECT_EQ(textOf(writer.stringWithObject(outer.get())),
            "{\"\xEE\x80\x80\":null,\"b\":{\"z\":1,\"a\":2},\"\xF0\x9F\x98\x80\":null,\"a\":[{\"z\":1,\"a\":2}]}");
  writer.setSortKeys(true);
  // Sorting reaches objects inside arrays and objects too. The supplementary character starts with
  // the UTF-16 unit D83D, which is less than E000, while its first UTF-8 byte F0 is greater than
  // EE; comparing bytes would swap the last two keys.
  EXPECT_EQ(textOf(writer.stringWithObject(outer.get())),
            "{\"a\":[{\"a\":2,\"z\":1}],\"b\":{\"a\":2,\"z\":1},\"\xF0\x9F\x98\x80\":null,\"\xEE\x80\x80\":null}");
}

TEST(WriterTest, HumanReadableOutputIndentsTwoSpacesPerLevel) {
  VJJsonParser parser;
  id value = parser.objectWithString(NSStr("{\"a\":[1,{\"b\":null}],\"c\":{},\"d\":[]}").get());
  VJJsonWriter writer;
  writer.setHumanReadable(true);
  // Empty containers stay on one line at any depth, and the colon has a space on both sides only
  // in this layout.
  EXPECT_EQ(textOf(writer.stringWithObject(value.get())),
            "{\n"
            "  \"a\" : [\n"
            "    1,\n"
            "    {\n"
            "      \"b\" : null\n"
            "    }\n"
            "  ],\n"
            "  \"c\" : {},\n"
            "  \"d\" : []\n"
            "}");
  EXPECT_EQ(textOf(writer.stringWithObject(NSArray::array().get())), "[]");
}

TEST(WriterTest, ParsedTextIsWrittenBackUnchanged) {
  const char* text = "[true,false,null,1.50,-0,1E+2,\"\xE4\xB8\xAD\",{\"k\":[{}]}]";
  VJJsonParser parser;
  VJJsonWriter writer;
  // Numbers such as 1.50, -0 and 1E+2 survive only because the parser keeps their spelling and the
  // writer uses it.
  EXPECT_EQ(textOf(writer.stringWithObject(parser.objectWithString(NSStr(text).get()).get())), text);
}

TEST(WriterTest, UnwritableValuesReportTheValueAndEveryEnclosingKey) {
  auto date = NSDate::date();
  auto badKeyed = NSMutableDictionary::dictionary();
  // The id cast passes the number itself as the key, which makes a dictionary that JSON cannot
  // express.
  badKeyed->setObjectForKey(NSNumber::numberWithInt(1), id(NSNumber::numberWithInt(7)));
  // The name is asked of the object because the class behind a date need not be called NSDate.
  const TraceEntry dateUnsupported{1, "JSON serialisation not supported for " + date->className()};
  struct Case {
    const char* name;
    id value;
    // The unsupported value comes first, then each enclosing key going outwards. Arrays add
    // nothing: a date in "list" within "outer" gives three entries, not four.
    Trace trace;
  } cases[] = {
      {"non-string key", badKeyed, {{1, "JSON object key must be string"}}},
      {"date member", dictionaryOf({{"when", date}}), {dateUnsupported, {1, "Unsupported value for key when in object"}}},
      {"date in array in object",
       dictionaryOf({{"outer", dictionaryOf({{"list", NSArray::arrayWithObjects({NSNull::null(), date})}})}}),
       {dateUnsupported, {1, "Unsupported value for key list in object"}, {1, "Unsupported value for key outer in object"}}},
      {"not a number", NSArray::arrayWithObjects({NSNumber::numberWithDouble(std::nan(""))}),
       {{1, "JSON serialisation not supported for __NSCFNumber"}}},
      {"infinity", NSArray::arrayWithObjects({NSNumber::numberWithDouble(std::numeric_limits<double>::infinity())}),
       {{1, "JSON serialisation not supported for __NSCFNumber"}}},
      {"proxy of a date", NSArray::arrayWithObjects({std::make_shared<Proxied>(date)}), {dateUnsupported}},
      {"proxy of itself", NSArray::arrayWithObjects({std::make_shared<Proxied>(nullptr)}),
       {{1, "JSON serialisation not supported for Proxied"}}},
  };
  for (const auto& c : cases) {
    VJJsonWriter writer;
    EXPECT_EQ(writer.stringWithObject(c.value.get()), nullptr) << c.name;
    EXPECT_EQ(traceOf(writer), c.trace) << c.name;
  }
}

TEST(WriterTest, ProxiesAreWrittenInPlaceOfTheirObjects) {
  auto listProxy = std::make_shared<Proxied>(NSArray::arrayWithObjects({NSStr("x")}));
  auto member = dictionaryOf({{"p", std::make_shared<Proxied>(NSNumber::numberWithInt(3))}});
  VJJsonWriter writer;
  EXPECT_EQ(textOf(writer.stringWithObject(listProxy.get())), "[\"x\"]");
  EXPECT_EQ(textOf(writer.stringWithObject(member.get())), "{\"p\":3}");

  auto scalarProxy = std::make_shared<Proxied>(NSStr("x"));
  EXPECT_EQ(writer.stringWithObject(scalarProxy.get()), nullptr);
  EXPECT_EQ(traceOf(writer), (Trace{{4, "Not valid type for JSON"}}));
  EXPECT_EQ(textOf(writer.stringWithFragment(scalarProxy.get())), "\"x\"");
}

TEST(WriterTest, AProxyMayWriteJsonOfItsOwnWhileItIsWritten) {
  std::string longText(5000, 'y');
  auto inner = NSArray::arrayWithObjects({NSStr(longText), NSNumber::numberWithInt(7)});
  // Text stands on both sides of the nested write, so output lost, repeated or mixed between the
  // two writers would show in the comparison.
  auto outer = NSArray::arrayWithObjects(
      {NSStr("before"), std::make_shared<WrittenWhileAsked>(inner), NSStr(std::string(9000, 'z'))});
  VJJsonWriter writer;
  // The inner document ["yyy...",7] arrives as a string, so its quotes are escaped once more when
  // it is written into the outer one.
  EXPECT_EQ(textOf(writer.stringWithObject(outer.get())),
            "[\"before\",\"[\\\"" + longText + "\\\",7]\",\"" + std::string(9000, 'z') + "\"]");
}

TEST(WriterTest, NestingLimitAppliesToWriting) {
  VJJsonWriter writer;
  // The limit counts the level itself: 512 nested arrays pass under the default setting and 513 do
  // not.
  EXPECT_NE(writer.stringWithObject(nestedArrays(512).get()), nullptr);
  EXPECT_EQ(writer.stringWithObject(nestedArrays(513).get()), nullptr);
  // Enclosing arrays add nothing of their own.
  EXPECT_EQ(traceOf(writer), (Trace{{7, "Nested too deep"}}));
  // Zero switches the limit off and does not forbid nesting, so 600 levels pass.
  writer.setMaxDepth(0);
  EXPECT_NE(writer.stringWithObject(nestedArrays(600).get()), nullptr);
}

TEST(WriterTest, WrittenNumbersAreReadBackEqual) {
  using limits = std::numeric_limits<double>;
  // The values lie where digits are easily lost: the ends of the range, below the smallest normal
  // double, both zeros, and literals without an exact double. For example, 9007199254740993 is
  // 2^53 + 1 and is stored as 9007199254740992.
  const double extremes[] = {1e300,
                             1e-300,
                             5e-324,
                             2.2250738585072014e-308,
                             1.7976931348623157e308,
                             -0.0,
                             0.0,
                             limits::denorm_min(),
                             limits::min(),
                             limits::max(),
                             limits::lowest(),
                             std::nextafter(limits::min(), 0.0),
                             -limits::denorm_min(),
                             -1e-300,
                             1e22,
                             1e23,
                             0.1,
                             1.0 / 3.0,
                             9007199254740993.0,
                             1e128,
                             1e-129};
  for (double value : extremes) {
    SCOPED_TRACE(value);
    auto written = VJJsonWriter().stringWithObject(NSArray::arrayWithObjects({NSNumber::numberWithDouble(value)}).get());
    ASSERT_NE(written, nullptr);
    VJJsonParser parser;
    auto read = as<NSArray>(parser.objectWithString(written.get()));
    ASSERT_NE(read, nullptr) << written->str() << ": " << traceOf(parser).front().second;
    auto number = as<NSNumber>(read->firstObject());
    ASSERT_NE(number, nullptr);
    EXPECT_TRUE(number->isEqual(NSNumber::numberWithDouble(value).get())) << written->str();
    EXPECT_EQ(number->doubleValue(), value) << written->str();
    // Checked apart from the value because -0.0 and 0.0 compare equal.
    EXPECT_EQ(std::signbit(number->doubleValue()), std::signbit(value)) << written->str();
    // Read again, the number is written as it was the first time.
    EXPECT_EQ(textOf(VJJsonWriter().stringWithObject(read.get())), written->str());
  }
  // Above what a double holds, a number is still refused.
  for (const char* text : {"[1e400]", "[-1e400]", "[0.001e312]"}) {
    VJJsonParser parser;
    // The size is judged on the whole number: 0.001e312 is 1e309, which is above the largest
    // double of about 1.8e308.
    EXPECT_EQ(parser.objectWithString(NSStr(text).get()), nullptr) << text;
    // Only the first entry, the cause, is compared; the enclosing array adds its own after it.
    EXPECT_EQ(traceOf(parser).front(), TraceEntry(2, "Failed creating decimal instance")) << text;
  }
}

TEST(WriterTest, InvalidUtf8IsWrittenAsReplacementCharactersAsTheParserReadsIt) {
  VJJsonWriter writer;
  NSString raw(std::string("bad\xFF\xFE"));
  // Each of the two bad bytes gives a replacement character of its own; they are not merged into
  // one.
  EXPECT_EQ(textOf(writer.stringWithFragment(&raw)), "\"bad\xEF\xBF\xBD\xEF\xBF\xBD\"");

  const std::string broken[] = {
      "\xFF",
      "a\xC3",                         // cut short at the end
      "\xE4\xB8x",                     // cut short before ASCII
      "\xC0\xAF",                      // overlong solidus
      "\xED\xA0\x80",                  // surrogate
      "\xF4\x90\x80\x80",              // above U+10FFFF
      "\x80\x80 mid \xE4\xB8\xAD end",
      std::string(40, 'x') + "\xFE" + std::string(40, 'y'),
  };
  for (const std::string& bytes : broken) {
    // Prints the raw bytes as escapes, because they are not valid text for a failure message.
    SCOPED_TRACE(testing::PrintToString(bytes));
    VJJsonParser parser;
    auto asRead = as<NSString>(parser.fragmentWithString(NSStr("\"" + bytes + "\"").get()));
    ASSERT_NE(asRead, nullptr);
    auto value = std::make_shared<NSString>(bytes);
    // The writer must replace the same bytes as the parser does, so writing the raw string and
    // writing the string the parser read give one text.
    EXPECT_EQ(textOf(writer.stringWithFragment(value.get())), textOf(writer.stringWithFragment(asRead.get())));
    auto keyed = NSMutableDictionary::dictionary();
    // The same bytes serve as key and value, so both paths through the writer are covered.
    keyed->setObjectForKey(value, id(value));
    auto written = writer.stringWithObject(keyed.get());
    ASSERT_NE(written, nullptr);
    auto readBack = as<NSDictionary>(parser.objectWithString(written.get()));
    ASSERT_NE(readBack, nullptr);
    // The key must be found under the parser's reading of the bytes, which it would not be if the
    // writer replaced them differently in keys.
    EXPECT_TRUE(readBack->objectForKey(asRead.get())) << written->str();
  }
}

TEST(WriterTest, TextWrittenFromAnyBytesIsValidUtf8) {
  // Well-formed sequences of every length beside broken ones: cut short,
  // overlong, surrogates, beyond U+10FFFF, stray continuations and bytes
  // that never occur, strung together so that they fall on every offset of
  // a block of bytes.
  const char* const pieces[] = {"a",        " ",        "\x7F",         "\x80",         "\xBF",
                                "\xC0\xAF", "\xC1\xBF", "\xC2\xA9",     "\xC2",         "\xDF\xBF",
                                "\xE0\xA0\x80", "\xE0\x9F\xBF", "\xE4\xB8\xAD", "\xE4\xB8", "\xED\x9F\xBF",
                                "\xED\xA0\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF0\x8F\xBF\xBF",
                                "\xF0\x9F\x98", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
                                "\xF8",     "\xFF"};
  // A fixed seed gives the same sequence of engine values on every run, so a failing round can be
  // repeated.
  std::mt19937 random(54);
  // The distribution includes both ends, hence the minus one.
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  // Counts pieces, not bytes: 48 pieces of up to four bytes make at most 192 bytes, and zero
  // covers the empty string.
  std::uniform_int_distribution<int> length(0, 48);
  VJJsonWriter writer;
  VJJsonParser parser;
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    // Mostly one script at a time, as text is.
    std::size_t usual = piece(random);
    // About three pieces in four are the usual one, and the rest are drawn again from the whole
    // list.
    for (int n = length(random); n > 0; --n) bytes += pieces[random() % 4 == 0 ? piece(random) : usual];
    // The temporary string lives until the end of the full expression, so the pointer is valid
    // throughout the call.
    auto written = writer.stringWithFragment(std::make_shared<NSString>(bytes).get());
    ASSERT_NE(written, nullptr);
    ASSERT_TRUE(isValidUtf8(written->str())) << testing::PrintToString(bytes);
    auto read = as<NSString>(parser.fragmentWithString(written.get()));
    ASSERT_NE(read, nullptr) << testing::PrintToString(bytes);
    // The conversion to UTF-16 and back gives the expected replacements, so the text read must
    // match that result and not the raw bytes.
    ASSERT_EQ(read->str(), utf16ToUtf8(utf8ToUtf16(bytes))) << testing::PrintToString(bytes);
  }
}
