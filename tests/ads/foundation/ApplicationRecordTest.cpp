/*
 * Exercises the process-wide application record and the helpers around it: session identifiers,
 * launch and activity tracking, the store metadata file, property list reading, navigation schemes
 * and the cache of store product sheets. Launch is simulated by posting the platform's
 * notification by hand. Tests of launch, metadata and schemes use the shared record, whose state
 * lasts between tests, while the cache tests each build a record of their own.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVPropertyListFile.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyList.h"
#include "platform/ui/UIApplication.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// Lives outside the test, so the activity, a lambda without captures, can still reach it whenever
// it runs.
int earlyActivityRuns = 0;

TEST(Session, IdentifierTextIsFixedAndDecimal) {
  ORVSession session;
  std::string text = session.sessionIDAsString();
  EXPECT_EQ(text, session.sessionIDAsString());
  // Twenty digits suffice for an unsigned 64-bit number, whose largest value is
  // 18446744073709551615.
  EXPECT_LE(text.size(), 20u);
  EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(std::to_string(session.sessionID()), text);
  // Two draws in a row must differ, while a single session keeps the identifier it has, as the
  // repeated read above shows.
  EXPECT_NE(ORVSessionRandomIdentifier(), ORVSessionRandomIdentifier());
}

TEST(ApplicationRecord, LaunchMarksTheRecordAndRunsEarlyActivitiesOnce) {
  // Set before the launch notification is posted, since that notification is what runs the
  // activities.
  ORVApplication::setEarlyActivities([] { ++earlyActivityRuns; });
  auto record = ORVApplication::sharedApplication();
  auto application = UIApplication::sharedApplication();
  application->enterBackground();
  EXPECT_TRUE(record->isAppActive());  // launched into the background: still active
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidFinishLaunchingNotification);
  EXPECT_TRUE(record->appFinishedLaunching());
  EXPECT_EQ(earlyActivityRuns, 1);
  // Once launching has finished, the background state counts, and the same record that was active
  // a moment ago no longer is.
  EXPECT_FALSE(record->isAppActive());
  // Neither a second launch notification nor a direct call runs the activities again; the counter
  // stays at 1.
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidFinishLaunchingNotification);
  record->runEarlyActivities();
  EXPECT_EQ(earlyActivityRuns, 1);
  application->enterForeground();
  EXPECT_TRUE(record->isAppActive());
}

TEST(ApplicationRecord, MissingCategoriesArePublishedAndHookNothing) {
  LogCapture capture;
  // The argument says whether the categories are loaded, and the result repeats it. False also
  // logs the linker advice, as a single line.
  EXPECT_FALSE(ORVApplication::verifyCategoryMethodAvailability(false));
  // An assertion that stops the test, because the checks below index the first line.
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_NE(capture.lines()[0].find("<Orvane> Category methods are not loaded. Make sure you link the Orvane Mobile "
                                    "Ads library using one of the -ObjC, -force_load, or -all_load linker flags. See "),
            std::string::npos);
  EXPECT_NE(capture.lines()[0].find(" for more information."), std::string::npos);
  EXPECT_TRUE(ORVApplication::verifyCategoryMethodAvailability(true));
}

TEST(ApplicationRecord, StoreMetadataIsReadOnce) {
  auto record = ORVApplication::sharedApplication();
  auto path = record->iTunesMetadataPath();
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, stringByStandardizingPath(NSHomeDirectory() + "/iTunesMetadata.plist"));
  // With no file there yet, the first read gives an empty dictionary instead of null, and that
  // result is kept.
  EXPECT_EQ(record->iTunesMetadata()->count(), 0u);
  // The file appears only after the first read. A count still at zero proves that the kept
  // dictionary is returned and the disk is not read again.
  writePropertyListToFile(*NSDictionary::withStringKeys({{"itemId", NSStr("1")}}), *path, true);
  EXPECT_EQ(record->iTunesMetadata()->count(), 0u);
}

TEST(PropertyListFile, ReadsDictionariesOnly) {
  NSErrorPtr error;
  // A missing file gives null and fills in the error, with the library's own domain and code.
  EXPECT_FALSE(ORVDictionaryFromPropertyListFile(NSTemporaryDirectory() + "missing.plist", &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), "com.orvane.ads.private");
  EXPECT_EQ(error->code(), 1);
  EXPECT_EQ(error->localizedDescription(), "File could not be read.");

  std::string arrayPath = NSTemporaryDirectory() + "array.plist";
  writePropertyListToFile(*NSArray::arrayWithObjects({NSStr("a")}), arrayPath, true);
  // A well-formed list whose root is an array is refused as well. Passing null for the error is
  // allowed when the caller does not want the reason.
  EXPECT_FALSE(ORVDictionaryFromPropertyListFile(arrayPath, nullptr));

  std::string garbagePath = NSTemporaryDirectory() + "garbage.plist";
  NSData::dataWithString("\x01\x02 not a plist")->writeToFile(garbagePath, true);
  // Cleared so that the check below cannot pass on the error left from the missing file.
  error.reset();
  EXPECT_FALSE(ORVDictionaryFromPropertyListFile(garbagePath, &error));
  EXPECT_TRUE(error);

  std::string dictionaryPath = NSTemporaryDirectory() + "dictionary.plist";
  writePropertyListToFile(*NSDictionary::withStringKeys({{"k", NSStr("v")}}), dictionaryPath, true);
  EXPECT_EQ(ORVDictionaryFromPropertyListFile(dictionaryPath, nullptr)->objectForKey("k")->description(), "v");
}

TEST(ApplicationRecord, NavigationSchemesAreNormalized) {
  // "MyApp" is lowered to "myapp", the number is skipped because it is no string, and the six
  // built-in schemes join the result.
  auto schemes = ORVApplication::sharedApplication()->normalizedWebViewNavigationSchemes(
      *NSArray::arrayWithObjects({NSStr("MyApp"), NSNumber::numberWithInt(1)}));
  EXPECT_EQ(schemes, (std::set<std::string>{"myapp", "http", "https", "file", "about", "publishertoolbar", "omsg"}));
}

TEST(ProductSheetCache, SheetsAreHandedOutOnce) {
  ORVApplication record;
  auto sheet = NSStr("sheet");
  // Returning a sheet files it under its product. The first lookup hands out that same object and
  // takes it from the cache, so a second lookup finds nothing and two users cannot share one
  // sheet.
  record.finishedUsingStoreProductViewController(sheet, std::string("42"));
  EXPECT_EQ(record.cachedStoreProductViewControllerForProductID(std::string("42")), sheet);
  EXPECT_FALSE(record.cachedStoreProductViewControllerForProductID(std::string("42")));
  // A lookup without a product identifier finds nothing.
  EXPECT_FALSE(record.cachedStoreProductViewControllerForProductID(std::nullopt));
  record.finishedUsingStoreProductViewController(NSStr("a"), std::string("1"));
  record.finishedUsingStoreProductViewController(NSStr("b"), std::string("2"));
  // Two sheets went in and one remains, so the cache holds a single sheet unless told otherwise.
  EXPECT_EQ(record.discardableStoreProductViewControllerAppCache()->count(), 1u);
}

TEST(ProductSheetCache, SizeZeroDropsTheCache) {
  ORVApplication record;
  record.finishedUsingStoreProductViewController(NSStr("a"), std::string("1"));
  // Zero removes the cache object itself, along with the sheet in it, and sheets returned
  // afterwards are not kept.
  record.setDiscardableStoreProductViewControllerAppCacheMaxSize(0);
  EXPECT_FALSE(record.discardableStoreProductViewControllerAppCache());
  record.finishedUsingStoreProductViewController(NSStr("a"), std::string("1"));
  EXPECT_FALSE(record.cachedStoreProductViewControllerForProductID(std::string("1")));
  // A size above zero brings back a cache that starts empty: neither the sheet dropped with the
  // old one nor the one returned in between reappears.
  record.setDiscardableStoreProductViewControllerAppCacheMaxSize(2);
  auto cache = record.discardableStoreProductViewControllerAppCache();
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->count(), 0u);
  EXPECT_EQ(cache->countLimit(), 2u);
}

}  // namespace
