/*
 * Checks percent escaping in both directions and the character sets that steer it. Escaping works
 * on the UTF-8 bytes of the text, decoding may fail and so gives an optional, and the sets are
 * also used alone for trimming and splitting.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSPercentEncoding.h"

namespace {
TEST(PercentEncoding, EscapesWhatIsNeverLegalPlusTheListedCharacters) {
  EXPECT_EQ(stringByAddingPercentEscapes("a b\"<>%#?&\xc3\xa9"), "a%20b%22%3C%3E%#?&%C3%A9");
  // The second argument adds to what is escaped: "&" passed through in the line above and becomes
  // %26 here.
  EXPECT_EQ(stringByAddingPercentEscapes("a+b&c~", "+&~"), "a%2Bb%26c%7E");
  EXPECT_EQ(stringByAddingPercentEscapes(""), "");
}

TEST(PercentEncoding, AllowedSets) {
  EXPECT_EQ(stringByAddingPercentEncodingWithAllowedCharacters("a b/c?d=\xe4\xb8\xad",
                                                               *NSCharacterSet::URLQueryAllowedCharacterSet()),
            "a%20b/c?d=%E4%B8%AD");
  // "?" and "#" would end the path part of a URL, so the path set escapes them, while the query
  // set above lets "?" through.
  EXPECT_EQ(stringByAddingPercentEncodingWithAllowedCharacters("a/b?c#d", *NSCharacterSet::URLPathAllowedCharacterSet()),
            "a/b%3Fc%23d");
  EXPECT_EQ(stringByAddingPercentEncodingWithAllowedCharacters(
                "x:y@z", *NSCharacterSet::URLUserAllowedCharacterSet()),
            "x%3Ay%40z");
}

TEST(PercentEncoding, Decoding) {
  // "+" stays a plus sign and is not read as a space; hex digits may be lower case.
  EXPECT_EQ(stringByReplacingPercentEscapes("a%20b+c%2b").value_or("?"), "a b+c+");
  EXPECT_EQ(stringByReplacingPercentEscapes("%E4%B8%AD").value_or("?"), "\xe4\xb8\xad");
  // Two are cut short, two have digits that are not hex, and %FF is well formed but decodes to a
  // byte that is not UTF-8.
  for (const char* bad : {"%", "%4", "%zz", "a%g1", "%FF"}) EXPECT_FALSE(stringByReplacingPercentEscapes(bad)) << bad;
}

TEST(CharacterSets, WhitespaceAndTrimming) {
  auto white = NSCharacterSet::whitespaceCharacterSet();
  EXPECT_TRUE(white->characterIsMember(' '));
  EXPECT_TRUE(white->characterIsMember('\t'));
  EXPECT_FALSE(white->characterIsMember('\n'));
  EXPECT_TRUE(NSCharacterSet::whitespaceAndNewlineCharacterSet()->characterIsMember('\n'));
  // The last three bytes are U+3000, the ideographic space, which must be trimmed as one
  // character; the space between the letters stays.
  EXPECT_EQ(stringByTrimmingCharactersInSet(" \t a b \xe3\x80\x80", *white), "a b");
  EXPECT_EQ(stringByTrimmingCharactersInSet("   ", *white), "");
  // Two separators in a row leave an empty string between them.
  EXPECT_EQ(componentsSeparatedByCharactersInSet("a  b\tc", *white), (std::vector<std::string>{"a", "", "b", "c"}));
  EXPECT_FALSE(white->invertedSet()->characterIsMember(' '));
}
}  // namespace
