/*
 * Checks that stored preferences survive on disk, convert between types, refuse what a property
 * list cannot hold and recover from damaged or leftover files. The tests work on a preferences
 * file under a temporary home. A reset of the standard instance stands in for a program restart:
 * the next call to defaults() gets a new instance, which reads the file again. Tests that plant a
 * preferences file therefore reset first, then write the file, then touch defaults(), with a
 * LogCapture started before that touch to see what loading reports.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/TemporaryHome.h"

namespace {
// The standard instance is shared by the whole process, so it is dropped on both sides of a test:
// before, so that nothing loaded earlier is seen, and after, while home still exists, since gtest
// calls TearDown before it destroys the fixture's members.
class UserDefaultsTest : public testing::Test {
 protected:
  TemporaryHome home;
  void SetUp() override { NSUserDefaults::resetStandardUserDefaults(); }
  void TearDown() override { NSUserDefaults::resetStandardUserDefaults(); }
  // Asks for the instance at each call instead of keeping it, because a pointer held across a
  // reset would not show what a fresh load finds.
  std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }
  // A missing key becomes "(none)", so a failed comparison prints a readable value and does not
  // dereference null.
  std::string stringFor(std::string_view key) {
    auto value = defaults()->stringForKey(key);
    return value ? value->str() : "(none)";
  }
};

TEST_F(UserDefaultsTest, PersistsAcrossAReset) {
  auto stats = NSMutableDictionary::dictionary();
  stats->setObjectForKey(NSNumber::numberWithInt(3), "requests");
  defaults()->setObjectForKey(stats, "orvane_stats_unit");
  defaults()->setObjectForKey(NSStr("0a1b"), "madAppId");
  defaults()->setInteger(30, "applicationTimeout");
  defaults()->setBool(true, "orvane_orv_use_https");
  defaults()->setDouble(2.5, "ratio");
  defaults()->setObjectForKey(NSDate::dateWithTimeIntervalSince1970(1.4e9), "DRRefreshHeaderView");
  defaults()->setObjectForKey(NSData::dataWithString("raw"), "blob");
  defaults()->setObjectForKey(NSArray::arrayWithObjects({NSStr("a.com")}), "as_domains");
  stats->setObjectForKey(NSNumber::numberWithInt(99), "requests");  // later changes are not seen

  // The path is put together by hand from the home folder and the bundle identifier, so the check
  // does not depend on what path() reports.
  std::string file = home.path() + "/Library/Preferences/" + NSBundle::mainBundle()->bundleIdentifier() + ".plist";
  EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(file)) << "written at once";

  // From here on values can come only from the file, since the instance that was given them is no
  // longer the standard one.
  NSUserDefaults::resetStandardUserDefaults();
  auto reloaded = defaults();
  // Still 3 and not 99: the dictionary's contents were taken when it was set, so the caller's
  // later change reached neither memory nor file.
  EXPECT_EQ(reloaded->dictionaryForKey("orvane_stats_unit")->objectForKey("requests")->description(), "3");
  EXPECT_EQ(reloaded->stringForKey("madAppId")->str(), "0a1b");
  EXPECT_EQ(reloaded->integerForKey("applicationTimeout"), 30);
  EXPECT_TRUE(reloaded->boolForKey("orvane_orv_use_https"));
  EXPECT_EQ(reloaded->doubleForKey("ratio"), 2.5);
  // 1.4e9 is a whole number of seconds, so exact equality holds even if the stored date has no
  // fractions of a second.
  EXPECT_EQ(as<NSDate>(reloaded->objectForKey("DRRefreshHeaderView"))->timeIntervalSince1970(), 1.4e9);
  EXPECT_EQ(reloaded->dataForKey("blob")->toString(), "raw");
  EXPECT_EQ(reloaded->arrayForKey("as_domains")->count(), 1u);
  EXPECT_FALSE(reloaded->objectForKey("missing"));
}

TEST_F(UserDefaultsTest, TypedGettersConvert) {
  defaults()->setObjectForKey(NSStr("42"), "text");
  defaults()->setObjectForKey(NSStr("YES"), "yes");
  defaults()->setInteger(7, "number");
  // Scalars convert in both directions: the text "42" reads as the integer 42, "YES" as true, and
  // the integer 7 as the text "7".
  EXPECT_EQ(defaults()->integerForKey("text"), 42);
  EXPECT_TRUE(defaults()->boolForKey("yes"));
  EXPECT_EQ(defaults()->stringForKey("number")->str(), "7");
  // Containers are not made out of scalars: a string asked for as an array, or a number as a
  // dictionary, gives null.
  EXPECT_FALSE(defaults()->arrayForKey("text"));
  EXPECT_FALSE(defaults()->dictionaryForKey("number"));
  // A missing key reads as 0 or false, just as a stored 0 would; a caller that must tell them
  // apart has to ask for the object or string, which is null.
  EXPECT_EQ(defaults()->integerForKey("missing"), 0);
  EXPECT_FALSE(defaults()->boolForKey("missing"));
  EXPECT_FALSE(defaults()->stringForKey("missing"));
}

TEST_F(UserDefaultsTest, RefusesNonPropertyListValues) {
  LogCapture log;
  defaults()->setObjectForKey(std::make_shared<NSObject>(), "object");
  // An array is itself a property list type, so this is refused only if the check also looks at
  // the members.
  defaults()->setObjectForKey(NSArray::arrayWithObjects({std::make_shared<NSObject>()}), "list");
  EXPECT_FALSE(defaults()->objectForKey("object"));
  EXPECT_FALSE(defaults()->objectForKey("list"));
  EXPECT_TRUE(log.contains("non-property-list"));
  // One line for each refused set; the two reads of absent keys above add none.
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(UserDefaultsTest, RemovingAndRegisteredDefaults) {
  // Registered values are a fallback below the stored ones: the key reads 10, then 20 once stored,
  // then 10 again when the stored value is removed.
  defaults()->registerDefaults(*NSDictionary::withStringKeys({{"timeout", NSNumber::numberWithInt(10)}}));
  EXPECT_EQ(defaults()->integerForKey("timeout"), 10);
  defaults()->setInteger(20, "timeout");
  EXPECT_EQ(defaults()->integerForKey("timeout"), 20);
  defaults()->removeObjectForKey("timeout");
  EXPECT_EQ(defaults()->integerForKey("timeout"), 10);
  defaults()->setInteger(5, "gone");
  // Setting null acts as a removal, so after the reload the 5 stored just before must not come
  // back.
  defaults()->setObjectForKey(nullptr, "gone");
  NSUserDefaults::resetStandardUserDefaults();
  EXPECT_FALSE(defaults()->objectForKey("gone"));
  EXPECT_FALSE(defaults()->objectForKey("timeout")) << "registered values are not persisted";
}

TEST_F(UserDefaultsTest, GlobalLanguageEntries) {
  // The test sets no such key itself, so the entry has to be there in a fresh instance, both
  // through the getter and in the merged dictionary.
  auto languages = defaults()->arrayForKey("AppleLanguages");
  ASSERT_TRUE(languages);
  EXPECT_GE(languages->count(), 1u);
  EXPECT_TRUE(defaults()->dictionaryRepresentation()->objectForKey("AppleLanguages"));
}

TEST_F(UserDefaultsTest, PostsChangeNotifications) {
  int changes = 0;
  // The block refers to the local counter, so the observer has to be removed before this function
  // returns.
  auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
      NSUserDefaultsDidChangeNotification, nullptr, [&](const NSNotificationPtr& n) {
        ++changes;
        EXPECT_EQ(n->object(), defaults());
        defaults()->objectForKey("k");  // reading from the observer must not deadlock
      });
  defaults()->setInteger(1, "k");
  defaults()->removeObjectForKey("k");
  defaults()->removeObjectForKey("k");  // nothing to remove: no change
  NSNotificationCenter::defaultCenter()->removeObserver(token);
  // Counted straight after the calls, so the notifications must have been delivered by then: one
  // for the set and one for the first removal.
  EXPECT_EQ(changes, 2);
}

// An unreadable file (another program wrote it half, or a disk went bad)
// gives way to a new one, and is kept beside it for whoever can still read
// it; a later unreadable file is kept without replacing the first one kept.
TEST_F(UserDefaultsTest, AnUnreadableFileStartsEmptyAndIsKeptBesideTheNewOne) {
  const std::string file = defaults()->path();
  auto files = NSFileManager::defaultManager();
  auto contents = [&](const std::string& path) {
    auto data = files->contentsAtPath(path);
    return data ? data->toString() : std::string("(none)");
  };
  // The order matters: the first pass takes the name ending in .bak, so the second finds it in use
  // and must move on to .bak.1.
  const struct {
    const char* garbage;
    std::string keptAs;
  } cases[] = {{"<plist>garbage", file + ".bak"}, {"<plist>more garbage", file + ".bak.1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.garbage);
    // Without this the second pass would keep the instance that already holds x = 1 and would
    // never read the garbage.
    NSUserDefaults::resetStandardUserDefaults();
    ASSERT_TRUE(files->createFileAtPath(file, NSData::dataWithString(c.garbage).get()));
    LogCapture log;
    EXPECT_FALSE(defaults()->objectForKey("x"));
    EXPECT_TRUE(log.contains("User defaults at " + file + " could not be read; kept as " + c.keptAs +
                             ", starting empty"))
        << testing::PrintToString(log.lines());
    // The first write after the failed load must leave a readable file at the old path; the reset
    // and the read below prove it.
    defaults()->setInteger(1, "x");
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(defaults()->integerForKey("x"), 1);
    EXPECT_EQ(contents(c.keptAs), c.garbage);
  }
  EXPECT_EQ(contents(file + ".bak"), "<plist>garbage") << "the first file kept stays";
}

// A string holding bytes that are not UTF-8 is written with U+FFFD in their
// place, so the file reads back at the next start, every value with it.
TEST_F(UserDefaultsTest, AStringThatIsNotUTF8LeavesTheOtherValuesReadable) {
  defaults()->setObjectForKey(NSStr("important"), "keep");
  defaults()->setInteger(42, "count");
  // 0x80 is a continuation byte with nothing before it, so it becomes one U+FFFD, which is EF BF
  // BD in UTF-8.
  defaults()->setObjectForKey(NSStr("cafe\x80"), "bad");
  // Keys need the same treatment as values, at any depth: 0xC3 starts a two-byte sequence that
  // never ends, and 0xFE occurs nowhere in UTF-8.
  defaults()->setObjectForKey(NSDictionary::withStringKeys({{"caf\xc3", NSStr("\xfe")}}), "nested");
  EXPECT_TRUE(defaults()->synchronize());

  NSUserDefaults::resetStandardUserDefaults();
  // Started before the first read, so the empty log at the end shows that the file loaded with
  // nothing to report.
  LogCapture log;
  EXPECT_EQ(stringFor("keep"), "important");
  EXPECT_EQ(defaults()->integerForKey("count"), 42);
  EXPECT_EQ(stringFor("bad"), "cafe\xef\xbf\xbd");
  auto nested = defaults()->dictionaryForKey("nested");
  ASSERT_TRUE(nested);
  id entry = nested->objectForKey("caf\xef\xbf\xbd");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->description(), "\xef\xbf\xbd");
  EXPECT_TRUE(log.lines().empty()) << testing::PrintToString(log.lines());
}

// A file an earlier version wrote with a value that cannot be read loses
// that value alone; the file as it was is kept beside the new one.
TEST_F(UserDefaultsTest, AFileWithUnreadableValuesLosesOnlyThoseValues) {
  const std::string file = defaults()->path();
  // Four values cannot be read: a string with a stray 0x80, the 30th of February, the integer "1x"
  // and the real "?". The good ones stand between and around them, so a reader that stopped at the
  // first bad value would lose "count" and "b".
  const std::string written = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                              "\t<key>keep</key>\n\t<string>important</string>\n"
                              "\t<key>bad</key>\n\t<string>cafe\x80</string>\n"
                              "\t<key>when</key>\n\t<date>2001-02-30T00:00:00Z</date>\n"
                              "\t<key>count</key>\n\t<integer>42</integer>\n"
                              "\t<key>list</key>\n\t<array>\n\t\t<string>a</string>\n\t\t<integer>1x</integer>\n"
                              "\t\t<string>b</string>\n\t\t<real>?</real>\n\t</array>\n"
                              "</dict>\n</plist>\n";
  // Asking for the path above created an instance before this file existed; it has to go, or the
  // file would not be loaded.
  NSUserDefaults::resetStandardUserDefaults();
  auto files = NSFileManager::defaultManager();
  ASSERT_TRUE(files->createFileAtPath(file, NSData::dataWithString(written).get()));

  LogCapture log;
  EXPECT_EQ(stringFor("keep"), "important");
  EXPECT_EQ(defaults()->integerForKey("count"), 42);
  EXPECT_FALSE(defaults()->objectForKey("bad"));
  EXPECT_FALSE(defaults()->objectForKey("when"));
  auto list = defaults()->arrayForKey("list");
  EXPECT_EQ(list ? list->componentsJoinedByString(",") : "(none)", "a,b");
  // Array members are named by their index from 0 in the file: a is 0, 1x is 1, b is 2 and ? is 3,
  // hence items 1 and 3.
  EXPECT_TRUE(log.contains("User defaults at " + file + ": bad, when, item 1, item 3 could not be read and are left out; "
                           "the file is kept as " + file + ".bak"))
      << testing::PrintToString(log.lines());
  auto kept = files->contentsAtPath(file + ".bak");
  EXPECT_EQ(kept ? kept->toString() : "(none)", written);

  // This write saves what survived the load, so "keep" must still be there after the next reset
  // beside the new count.
  defaults()->setInteger(43, "count");
  NSUserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(stringFor("keep"), "important");
  EXPECT_EQ(defaults()->integerForKey("count"), 43);
}

// A writer killed between writing its temporary file and renaming it leaves
// that file; the next write removes those that no write still uses.
TEST_F(UserDefaultsTest, StaleTemporaryFilesAreRemovedAtTheNextWrite) {
  const std::string file = defaults()->path();
  const std::string folder = stringByDeletingLastPathComponent(file);
  const std::string name = lastPathComponent(file);
  auto files = NSFileManager::defaultManager();
  // Nothing has been stored yet, so the folder may not exist, and the planted files need it.
  ASSERT_TRUE(files->createDirectoryAtPath(folder, true));
  auto old = NSMutableDictionary::dictionary();
  old->setObjectForKey(NSDate::dateWithTimeIntervalSinceNow(-3600), NSFileModificationDate);
  // The form that counts as the writer's own: a dot, the file's name, another dot and 16
  // hexadecimal digits.
  const std::string stale[] = {folder + "/." + name + ".0123456789abcdef", folder + "/." + name + ".fedcba9876543210"};
  const std::string kept[] = {folder + "/." + name + ".00000000000000ff",   // still being written
                              folder + "/." + name + ".not-a-temporary",    // not of the writer's making
                              folder + "/.other.plist.0123456789abcdef"};    // another file's
  for (const std::string& path : stale) {
    ASSERT_TRUE(files->createFileAtPath(path, NSData::dataWithString("<plist>half").get()));
    // The age is set after the file is created, since creating it gives it the current time.
    ASSERT_TRUE(files->setAttributes(*old, path));
  }
  for (const std::string& path : kept) ASSERT_TRUE(files->createFileAtPath(path, NSData::dataWithString("x").get()));
  // The first kept file stays new on purpose. It has the right name but is recent, while the other
  // two are an hour old but wrongly named, so name and age are tested apart.
  ASSERT_TRUE(files->setAttributes(*old, kept[1]));
  ASSERT_TRUE(files->setAttributes(*old, kept[2]));

  defaults()->setInteger(1, "x");
  for (const std::string& path : stale) EXPECT_FALSE(files->fileExistsAtPath(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(files->fileExistsAtPath(path)) << path;
  NSUserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(defaults()->integerForKey("x"), 1);
}

TEST_F(UserDefaultsTest, ConcurrentWriters) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // Each thread asks for the instance itself, so the four may also meet while it is first
      // created, SetUp having dropped the earlier one.
      for (int i = 0; i < 25; ++i) NSUserDefaults::standardUserDefaults()->setInteger(i, "key" + std::to_string(t));
    });
  for (auto& thread : threads) thread.join();
  NSUserDefaults::resetStandardUserDefaults();
  // The loop's last value is 24. Finding it for each key after a reload shows that no thread's
  // write to the file lost another's.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(defaults()->integerForKey("key" + std::to_string(t)), 24);
}
}  // namespace
