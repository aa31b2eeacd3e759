/*
 * Checks the foundation's text helpers against fixed results: MD5 digests, MIME types by
 * extension, charset names, conversion between bytes and text, and unique names. Decoded text is
 * held as UTF-8, so the conversion tests compare raw UTF-8 bytes on one side and bytes of the
 * named encoding on the other. Lookups and conversions without an answer return an empty optional,
 * which the tests keep apart from an empty string.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/foundation/MD5Digest.h"
#include "platform/foundation/MIMETypes.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSStringEncoding.h"
#include "platform/foundation/UniqueNames.h"

namespace {

TEST(MD5, KnownDigests) {
  EXPECT_EQ(md5HexString(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5HexString("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(md5HexString(std::string("a\0b", 3)), md5HexString(std::string("a\0b", 3)));
  // The length 3 carries the NUL and the b into the string. A digest that stopped at the NUL would
  // equal that of "a".
  EXPECT_NE(md5HexString(std::string("a\0b", 3)), md5HexString("a"));
}

TEST(MIMETypes, ByExtensionIgnoringCase) {
  struct Case {
    const char* extension;
    const char* type;
  } cases[] = {{"png", "image/png"}, {"JPG", "image/jpeg"}, {"Html", "text/html"}, {"json", "application/json"}};
  for (const auto& c : cases) EXPECT_EQ(MIMETypeForPathExtension(c.extension), c.type) << c.extension;
  // Unknown and empty extensions give no type at all, not a general fallback.
  EXPECT_EQ(MIMETypeForPathExtension("nosuchtype"), std::nullopt);
  EXPECT_EQ(MIMETypeForPathExtension(""), std::nullopt);
}

// Case does not matter, and a name still in its quotes is accepted.
TEST(StringEncoding, IANANamesAndAliases) {
  struct Case {
    const char* name;
    NSStringEncoding encoding;
  } cases[] = {{"utf-8", NSUTF8StringEncoding},         {"UTF-8", NSUTF8StringEncoding},
               {"\"utf-8\"", NSUTF8StringEncoding},     {"ISO-8859-1", NSISOLatin1StringEncoding},
               {"latin1", NSISOLatin1StringEncoding},   {"us-ascii", NSASCIIStringEncoding},
               {"Shift_JIS", NSShiftJISStringEncoding}, {"gb2312", NSChineseGB2312StringEncoding},
               {"GBK", NSChineseGBKStringEncoding},     {"windows-1252", NSWindowsCP1252StringEncoding}};
  for (const auto& c : cases) EXPECT_EQ(encodingForIANACharSetName(c.name), c.encoding) << c.name;
  EXPECT_EQ(encodingForIANACharSetName("no-such-charset"), std::nullopt);
  // The whole name has to match; the start of a known one is not enough.
  EXPECT_EQ(encodingForIANACharSetName("utf"), std::nullopt);
  // Several names lead to this encoding, but the way back gives one, in lower case.
  EXPECT_EQ(IANACharSetNameForEncoding(NSISOLatin1StringEncoding), "iso-8859-1");
  EXPECT_EQ(IANACharSetNameForEncoding(12345), std::nullopt);
}

TEST(StringEncoding, NamesHoldingNULBytesAreNoKnownName) {
  // As a server may send them in a Content-Type charset.
  for (std::string known : {"utf-8", "gb2312", "l1", "koi8-r"}) {
    // A lookup that compared C strings would stop at the first NUL and accept the padded name. The
    // lengths tried run from 3 bytes, "l1" and one NUL, to 30, "koi8-r" and 24.
    for (std::size_t nuls = 1; nuls <= 24; ++nuls) {
      const std::string name = known + std::string(nuls, '\0');
      EXPECT_EQ(encodingForIANACharSetName(name), std::nullopt) << known << " and " << nuls << " NUL bytes";
    }
    EXPECT_EQ(encodingForIANACharSetName(std::string(1, '\0') + known), std::nullopt) << known;
  }
}

TEST(StringEncoding, DecodesValidBytesAndRefusesInvalidOnes) {
  auto latin1 = stringWithBytes("caf\xE9", 4, NSISOLatin1StringEncoding);
  ASSERT_TRUE(latin1);
  // The single Latin-1 byte E9 becomes the two UTF-8 bytes C3 A9.
  EXPECT_EQ(latin1->str(), "caf\xC3\xA9");
  // In UTF-8, E9 opens a sequence of three bytes and the text ends there; in ASCII it is out of
  // range.
  EXPECT_FALSE(stringWithBytes("caf\xE9", 4, NSUTF8StringEncoding));
  EXPECT_FALSE(stringWithBytes("caf\xE9", 4, NSASCIIStringEncoding));
  auto gbk = stringWithBytes("\xD6\xD0\xCE\xC4", 4, NSChineseGBKStringEncoding);
  ASSERT_TRUE(gbk);
  EXPECT_EQ(gbk->str(), "\xE4\xB8\xAD\xE6\x96\x87");
  // FF FE marks little-endian order and is not part of the text. The literal is split because the
  // a would otherwise be read as a further hex digit of the escape.
  auto utf16 = stringWithBytes("\xFF\xFE" "a\0", 4, NSUTF16StringEncoding);
  ASSERT_TRUE(utf16);
  EXPECT_EQ(utf16->str(), "a");
  EXPECT_FALSE(stringWithBytes("abc", 3, 999));
}

TEST(StringEncoding, NoBytesAreTheEmptyStringInEveryEncoding) {
  // An empty buffer may have no storage at all, hence the null pointer.
  for (NSStringEncoding encoding : {NSUTF8StringEncoding, NSASCIIStringEncoding, NSISOLatin1StringEncoding,
                                    NSUTF16StringEncoding, NSChineseGBKStringEncoding}) {
    for (const char* bytes : {static_cast<const char*>(nullptr), ""}) {
      auto text = stringWithBytes(bytes, 0, encoding);
      ASSERT_TRUE(text) << encoding << (bytes ? " empty" : " null");
      EXPECT_EQ(text->str(), "") << encoding;
    }
  }
  // An unknown encoding is refused even with nothing to decode, so a shortcut for zero bytes must
  // not come before that check.
  EXPECT_FALSE(stringWithBytes("", 0, 999));
}

TEST(StringEncoding, EncodesAndReportsUnwritableCharacters) {
  auto latin1 = dataUsingEncoding("caf\xC3\xA9", NSISOLatin1StringEncoding);
  ASSERT_TRUE(latin1);
  EXPECT_EQ(latin1->toString(), "caf\xE9");
  EXPECT_FALSE(dataUsingEncoding("\xE4\xB8\xAD", NSISOLatin1StringEncoding));
  // The last argument allows loss: the character that ASCII lacks becomes one question mark, not
  // one for each of its three bytes.
  auto lossy = dataUsingEncoding("a\xE4\xB8\xAD", NSASCIIStringEncoding, true);
  ASSERT_TRUE(lossy);
  EXPECT_EQ(lossy->toString(), "a?");
  auto utf16 = dataUsingEncoding("a", NSUTF16StringEncoding);
  ASSERT_TRUE(utf16);
  // Written with a big-endian mark, then 00 61 for the a. The explicit length is needed because of
  // the NUL.
  EXPECT_EQ(utf16->toString(), std::string("\xFE\xFF\0a", 4));
}

TEST(UniqueNames, TemporaryPathsDoNotRepeat) {
  std::set<std::string> paths;
  for (int i = 0; i < 100; ++i) paths.insert(uniqueTemporaryFilePath());
  // The set drops duplicates, so 100 entries mean 100 different paths.
  EXPECT_EQ(paths.size(), 100u);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(paths.begin()->rfind(NSTemporaryDirectory(), 0), 0u);
  EXPECT_EQ(globallyUniqueString().size(), 36u);
}

}  // namespace
