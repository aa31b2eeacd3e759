/*
 * Pins down the text helpers that prepare request parameters and fill in templates: URL escaping,
 * at-quoted keywords, short number formatting, MD5 hex, JSON conversion and typed dictionary
 * access. Most cases compare exact output. The rest check what happens with null values, wrong
 * types and malformed input, which lead to a null result or an unchanged dictionary.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/foundation/ORVJSONAdditions.h"
#include "ads/foundation/ORVMD5.h"
#include "ads/foundation/ORVStringAdditions.h"
#include "platform/foundation/NSDate.h"
#include "tests/support/ScopedLocale.h"

namespace {

TEST(StringUtilities, EscapingAsURLParameter) {
  EXPECT_EQ(orv_stringByEscapingAsURLParameter("a b&c"), "a%20b%26c");
  EXPECT_EQ(orv_stringByEscapingAsURLParameter("!*'();:@&=+$,/?%#[]"),
            "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
  EXPECT_EQ(orv_stringByEscapingAsURLParameter("Az09-._~"), "Az09-._~");
  // Escaping works on UTF-8 bytes, so one accented letter becomes two escapes.
  EXPECT_EQ(orv_stringByEscapingAsURLParameter("\xc3\xa9"), "%C3%A9");
}

TEST(StringUtilities, TrailingSlashAndEquivalence) {
  EXPECT_EQ(orv_stripTrailingSlash("http://h/p/"), "http://h/p");
  // Only one slash is removed per call, which is why the URL with two trailing slashes is not
  // equivalent below.
  EXPECT_EQ(orv_stripTrailingSlash("http://h/p//"), "http://h/p/");
  EXPECT_EQ(orv_stripTrailingSlash(""), "");
  EXPECT_TRUE(orv_isEquivalentToURLString("http://h/p/", "http://h/p"));
  EXPECT_FALSE(orv_isEquivalentToURLString("http://h/p//", "http://h/p"));
}

TEST(AtQuotedKeywords, EscapeAndUnescape) {
  EXPECT_EQ(orv_escapeAts("a@b@@c"), "a@@b@@@@c");
  // Pairs collapse from the left and an odd one stays: three signs become two (one pair plus one
  // single), and four become two.
  std::string text = "a@@@b@@@@c";
  orv_unescapeAts(text);
  EXPECT_EQ(text, "a@@b@@c");
}

TEST(AtQuotedKeywords, Replacement) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* expected;
  } cases[] = {
      {"a@@b@x@c", "x", "Z", "a@@bZc"},
      {"a@@x@", "x", "Z", "a@@x@"},
      {"@x@ and @x@", "x", "$1\\", "$1\\ and $1\\"},
      {"@@@x@", "x", "Z", "@@Z"},
      {"@x@@@", "x", "Z", "Z@@"},
      {"p@x@", "(", "Z", "p@x@"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    orv_replaceAtQuotedKeywordPattern(text, c.pattern, c.replacement);
    EXPECT_EQ(text, c.expected) << c.text;
  }
  // The dash survives only if each keyword is matched on its own; one match from the first sign to
  // the last would swallow it.
  std::string text = "@a@-@b@";
  orv_removeAtQuotedKeywords(text);
  EXPECT_EQ(text, "-");
}

TEST(StringUtilities, ShortNumbers) {
  // Zeros are trimmed only from the fraction, so 100 keeps both of its zeros. Digits beyond the
  // kept precision vanish, which turns 1.0000001 into "1".
  const std::pair<double, const char*> cases[] = {{320, "320"}, {2.5, "2.5"},       {0.125, "0.125"},
                                                  {1.0000001, "1"}, {100, "100"}, {0, "0"},
                                                  {-0.5, "-0.5"},   {320.5, "320.5"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(orv_shortStringWithCGFloat(value), text) << value;
}

// A German desktop's decimal comma never reaches the request parameters.
TEST(StringUtilities, ShortNumbersUnderAGermanDesktop) {
  // Stays in scope for the whole test, so the number formatting below runs under the comma locale.
  ScopedLocale german(kGermanLocale);
  EXPECT_EQ(orv_shortStringWithCGFloat(2.0), "2");
  EXPECT_EQ(orv_shortStringWithCGFloat(320.5), "320.5");
  auto dictionary = NSMutableDictionary::dictionary();
  orv_setStringForCGFloat(*dictionary, NSNumber::numberWithDouble(2.5), "u_sd");
  EXPECT_EQ(dictionary->objectForKey("u_sd")->description(), "2.5");
}

TEST(StringUtilities, MD5BytesAsHex) {
  std::array<std::uint8_t, 16> bytes{};
  bytes[0] = 0x0a;
  bytes[15] = 0xff;
  // Every byte takes two lower-case digits, so 0x0a keeps its leading zero.
  EXPECT_EQ(orv_stringWithMD5Bytes(bytes), "0a0000000000000000000000000000ff");
}

TEST(JSONAdditions, InvalidObjectGivesThePrivateError) {
  NSErrorPtr error;
  // A date has no JSON form, so the conversion fails and fills in the error.
  EXPECT_FALSE(orv_JSONStringPretty(*NSDictionary::withStringKeys({{"d", NSDate::date()}}), false, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), "com.orvane.ads.private");
  EXPECT_EQ(error->code(), 2);
  EXPECT_EQ(error->localizedDescription(), "Invalid JSON object.");
  EXPECT_EQ(orv_JSONStringPretty(*NSDictionary::withStringKeys({{"a", NSStr("b")}}), true, nullptr),
            "{\n  \"a\" : \"b\"\n}");
}

TEST(JSONAdditions, DecodingAllowsFragments) {
  NSErrorPtr error;
  EXPECT_EQ(orv_decodedJSONObject("\"x\"", &error)->description(), "x");
  // Has to be checked before the failing call, which reuses the same variable.
  EXPECT_FALSE(error);
  EXPECT_FALSE(orv_decodedJSONObject("{", &error));
  EXPECT_TRUE(error);
}

TEST(DictionaryAdditions, TypedReadsAndConditionalWrites) {
  auto dictionary = NSMutableDictionary::dictionary();
  dictionary->setObjectForKey(NSStr("s"), "s");
  EXPECT_TRUE(orv_objectForKey<NSString>(*dictionary, "s"));
  EXPECT_FALSE(orv_objectForKey<NSNumber>(*dictionary, "s"));
  orv_setIfNotNilObject(*dictionary, nullptr, "n");
  EXPECT_FALSE(dictionary->objectForKey("n"));
  orv_setStringForBoolValue(*dictionary, false, "b");
  EXPECT_EQ(dictionary->objectForKey("b")->description(), "0");
  orv_setStringIfTrueForBoolValue(*dictionary, true, "t");
  EXPECT_EQ(dictionary->objectForKey("t")->description(), "1");
  // A false value removes the "1" written just before; it does not merely skip the write.
  orv_setStringIfTrueForBoolValue(*dictionary, false, "t");
  EXPECT_FALSE(dictionary->objectForKey("t"));
  orv_setStringForCGFloat(*dictionary, NSNumber::numberWithDouble(2.0), "f");
  EXPECT_EQ(dictionary->objectForKey("f")->description(), "2");
  auto negativeOne = orv_negativeOne();
  EXPECT_TRUE(negativeOne->isNegative());
  EXPECT_EQ(negativeOne->stringValue(), "-1");
}

}  // namespace

namespace {

TEST(StringUtilities, MD5OfUTF8Text) {
  EXPECT_EQ(orv_MD5String(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(orv_MD5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // Only the length is checked: 16 digest bytes at two digits each.
  EXPECT_EQ(orv_MD5String("\xc3\xa9").size(), 32u);
}

}  // namespace
