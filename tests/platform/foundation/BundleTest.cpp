/*
 * Checks how a bundle finds files, reads its info dictionary and looks up localized strings, and
 * how the strings parser treats odd input. Each fixture test builds a small resource tree under
 * the home directory and points the QUORLIN_RESOURCES environment variable at it. The main bundle
 * follows that variable even when it changes in mid-test. The parser tests need no files and pass
 * their text in directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyList.h"
#include "platform/foundation/internal/StringsFile.h"

namespace {
class BundleTest : public testing::Test {
 protected:
  std::shared_ptr<NSFileManager> files = NSFileManager::defaultManager();
  std::string resources = NSHomeDirectory() + "/resources";

  void SetUp() override {
    // Cleared first so that files left by an earlier test can't satisfy a lookup. The result is
    // not checked, as there may be nothing to remove.
    files->removeItemAtPath(resources);
    ASSERT_TRUE(files->createDirectoryAtPath(resources + "/en.lproj", true));
    ASSERT_TRUE(files->createDirectoryAtPath(resources + "/DRRefresh.bundle", true));
    put("list.txt", "[]");
    put("DRRefresh.bundle/arrow.png", "png");
    // Covers both comment styles, quoted and bare words, and escapes. The doubled backslashes put
    // a real backslash and n in the file, which the parser has to turn into a line break.
    put("en.lproj/Localizable.strings",
        "/* types */\n\"type1\" = \"Animals\";\n// comment\n\"type2\" = \"Line\\nbreak \\\"quoted\\\"\";\nplain = word;\n");
    ASSERT_TRUE(writePropertyListToFile(*NSDictionary::withStringKeys({{"dbname", NSStr("content.db")}}),
                                        resources + "/systemConfig.plist", true));
    // The last argument replaces a value already in the environment; setenv copies the text, so
    // the string need not outlive the call.
    setenv("QUORLIN_RESOURCES", resources.c_str(), 1);
  }
  // The environment belongs to the whole process, so the variable must not leak into other tests.
  void TearDown() override { unsetenv("QUORLIN_RESOURCES"); }
  // A failed ASSERT returns from this helper only; the caller carries on with the failure
  // recorded.
  void put(const std::string& name, std::string_view text) {
    ASSERT_TRUE(files->createFileAtPath(resources + "/" + name, NSData::dataWithString(text).get()));
  }
};

TEST_F(BundleTest, FindsResources) {
  auto bundle = NSBundle::mainBundle();
  EXPECT_EQ(bundle->resourcePath(), resources);
  EXPECT_EQ(bundle->pathForResource("list", "txt"), resources + "/list.txt");
  // With an empty type the name is taken as the full file name.
  EXPECT_EQ(bundle->pathForResource("list.txt", ""), resources + "/list.txt");
  // The file lies only in en.lproj, so the lookup has to go beyond the top directory.
  EXPECT_EQ(bundle->pathForResource("Localizable", "strings"), resources + "/en.lproj/Localizable.strings");
  EXPECT_EQ(bundle->pathForResource("arrow", "png", "DRRefresh.bundle"), resources + "/DRRefresh.bundle/arrow.png");
  // A miss gives an empty path. An empty name is a miss too, although a txt file exists.
  EXPECT_EQ(bundle->pathForResource("missing", "txt"), "");
  EXPECT_EQ(bundle->pathForResource("", "txt"), "");
  auto config = dictionaryWithContentsOfFile(bundle->pathForResource("systemConfig", "plist"));
  ASSERT_TRUE(config);
  EXPECT_EQ(config->objectForKey("dbname")->description(), "content.db");
  EXPECT_EQ(bundle->URLForResource("list", "txt")->absoluteString(), "file://" + resources + "/list.txt");
}

TEST_F(BundleTest, ResourceBundles) {
  auto refresh = NSBundle::bundleWithPath(stringByAppendingPathComponent(resources, "DRRefresh.bundle"));
  ASSERT_TRUE(refresh);
  EXPECT_EQ(refresh->pathForResource("arrow", "png"), resources + "/DRRefresh.bundle/arrow.png");
  // A path with no directory gives no bundle. A bundle without an Info.plist has an empty
  // identifier, unlike the main bundle, which has defaults.
  EXPECT_FALSE(NSBundle::bundleWithPath(resources + "/Missing.bundle"));
  EXPECT_TRUE(refresh->bundleIdentifier().empty());
}

TEST_F(BundleTest, InfoDictionaryDefaultsAndFile) {
  auto bundle = NSBundle::mainBundle();
  // The fixture writes no Info.plist, so these values are the built-in defaults; a key without a
  // default gives null.
  EXPECT_EQ(bundle->bundleIdentifier(), "com.quorlin.Quorlin");
  EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString")->description(), "1.0");
  EXPECT_FALSE(bundle->objectForInfoDictionaryKey("DTSDKName"));

  std::string other = resources + "/other";
  ASSERT_TRUE(files->createDirectoryAtPath(other, false));
  ASSERT_TRUE(writePropertyListToFile(*NSDictionary::withStringKeys({{"CFBundleVersion", NSStr("7")},
                                                                     {"CFBundleIdentifier", NSStr("org.example.t")}}),
                                      other + "/Info.plist", true));
  // The same bundle object must now answer from the other directory, so it can't hold on to what
  // it read before.
  setenv("QUORLIN_RESOURCES", other.c_str(), 1);
  EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleVersion")->description(), "7");
  EXPECT_EQ(bundle->bundleIdentifier(), "org.example.t");
  // The new Info.plist has no CFBundleName, so the default still shows: the file overrides the
  // defaults key by key, not as a whole.
  EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleName")->description(), "Quorlin");
}

TEST_F(BundleTest, LocalizedStrings) {
  auto bundle = NSBundle::mainBundle();
  EXPECT_EQ(bundle->localizedStringForKey("type1", ""), "Animals");
  EXPECT_EQ(bundle->localizedStringForKey("type2", ""), "Line\nbreak \"quoted\"");
  EXPECT_EQ(bundle->localizedStringForKey("plain", ""), "word");
  // A missing key gives the fallback, or the key itself when the fallback is empty. A table
  // without a file behaves the same, which is why type1 in Other gives back type1.
  EXPECT_EQ(bundle->localizedStringForKey("type9", ""), "type9");
  EXPECT_EQ(bundle->localizedStringForKey("type9", "fallback"), "fallback");
  EXPECT_EQ(bundle->localizedStringForKey("type1", "", "Other"), "type1");
  EXPECT_EQ(NSLocalizedString("type1"), "Animals");
}

TEST(StringsFile, MalformedAndEncodings) {
  EXPECT_FALSE(parseStringsFile("\"a\" = \"b\""));  // no semicolon
  // Text that ends inside a string or a comment gives null, while empty text is well formed and
  // gives a table with no entries.
  EXPECT_FALSE(parseStringsFile("\"a\" = \"b;"));
  EXPECT_FALSE(parseStringsFile("/* open"));
  EXPECT_EQ(parseStringsFile("")->count(), 0u);
  // These two bytes are the little-endian UTF-16 byte order mark. Each ASCII character then takes
  // two bytes, low byte first, so k is written as 6B 00.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("\"k\"=\"v\";")) {
    utf16 += c;
    utf16 += '\0';
  }
  auto table = parseStringsFile(utf16);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->objectForKey("k")->description(), "v");
  // The four hex digits name the code point U+4E2D, which takes the three bytes E4 B8 AD in UTF-8.
  EXPECT_EQ(parseStringsFile("\"u\" = \"\\U4E2D\";")->objectForKey("u")->description(), "\xe4\xb8\xad");
}

// A character beyond the basic plane is escaped as its two surrogates; a
// surrogate without its partner stays one replacement character.
TEST(StringsFile, SurrogatePairEscapesMakeOneCharacter) {
  const std::string grinning = "\xf0\x9f\x98\x80";
  const std::string replacement = "\xef\xbf\xbd";
  struct Case {
    const char* escaped;
    std::string expected;
  };
  // D83D and DE00 combine as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. The hex digits may be in
  // either case. Two halves in the wrong order give two replacements, and a lone first half must
  // not swallow what follows it, be it a letter, another escape such as 0041 or a line break.
  for (const Case& each : std::vector<Case>{
           {"\\UD83D\\UDE00", grinning},
           {"\\ud83d\\ude00!", grinning + "!"},
           {"a\\UD83D\\UDE00\\UD83D\\UDE00", "a" + grinning + grinning},
           {"\\UD83D", replacement},
           {"\\UDE00\\UD83D", replacement + replacement},
           {"\\UD83Dx\\UDE00", replacement + "x" + replacement},
           {"\\UD83D\\U0041", replacement + "A"},
           {"\\UD83D\\n", replacement + "\n"},
       }) {
    SCOPED_TRACE(each.escaped);
    auto table = parseStringsFile("\"k\" = \"" + std::string(each.escaped) + "\";");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->objectForKey("k")->description(), each.expected);
  }
  // The same character written as plain UTF-8, without escapes, passes through unchanged.
  EXPECT_EQ(parseStringsFile("\"k\" = \"" + grinning + "\";")->objectForKey("k")->description(), grinning);
}
}  // namespace
