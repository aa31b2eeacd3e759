/*
 * Seeds an SQLite content store from property lists of statements, saves items into it and checks
 * what the queries answer, including when the store cannot be opened or is no database. The
 * fixture writes a store name, a schema list and an empty data list into temporary resources. A
 * test replaces any of these before it calls DBClass::installDB, because the lists are read when
 * the install runs. ModContent then works on the installed store, while count looks through a
 * separate connection, so it sees what was really committed. Expected log lines are compared whole
 * where the course of an install matters.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Classes/DBClass.h"
#include "Classes/FileSystemClass.h"
#include "Classes/LQDB/LQDatabase.h"
#include "Classes/ModContent.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "tests/Classes/TemporaryResources.h"

namespace {
// Wraps each statement in a dictionary under the key "sql", the shape that both the "db" and the
// "dbdata" list take. Order is kept, so a table must come before the rows that go into it.
std::shared_ptr<NSArray> seedList(const std::vector<std::string>& statements) {
  auto list = NSMutableArray::array();
  for (const std::string& sql : statements) list->addObject(NSDictionary::withStringKeys({{"sql", NSStr(sql)}}));
  return list;
}

// A null list goes in as an empty id, which lets a test save an item that has no pictures at all,
// as opposed to an empty array of them.
std::shared_ptr<NSDictionary> item(long long serverId, const std::string& name, std::shared_ptr<NSArray> list) {
  return NSDictionary::withStringKeys({{"id", NSNumber::numberWithLongLong(serverId)},
                                       {"name", NSStr(name)},
                                       {"url", NSStr("http://example.test/" + name)},
                                       {"list", list ? id(list) : id()}});
}

// The version row '7' is what a second install finds and stops at. Nothing in the table makes
// serverid unique, so keeping one row per identifier is up to the saving code. In a fresh table
// SQLite numbers id from 1 in order of insertion, and tests below rely on rows 1 and 2.
const std::vector<std::string> kSchema = {
    "CREATE TABLE VersionControl (versionNo TEXT);",
    "CREATE TABLE content (id INTEGER PRIMARY KEY, serverid INTEGER, name TEXT, url TEXT, list TEXT, "
    "typeid INTEGER DEFAULT 0);",
    "INSERT INTO VersionControl VALUES ('7');",
};

class ContentStoreTest : public testing::Test {
 protected:
  TemporaryResources resources;

  // Only writes the resources and installs nothing, so that a test can still swap a list or the
  // store's name before its first install.
  void SetUp() override {
    ASSERT_TRUE(resources.writePropertyList("systemConfig", *NSDictionary::withStringKeys({{"dbname", NSStr("s.db")}})));
    ASSERT_TRUE(resources.writePropertyList("db", *seedList(kSchema)));
    ASSERT_TRUE(resources.writePropertyList("dbdata", *seedList({})));
  }

  // A look at the store through a connection of its own.
  int count(const std::string& sql) {
    // A second connection sees only committed rows, so work left in an open transaction would not
    // be counted.
    auto db = LQDatabase::databaseWithPath(FileSystemClass::getDBPath());
    EXPECT_TRUE(db->open());
    return db->intForQuery(sql);
  }

  void installEmptyStore() {
    // Captures the install's log lines for the length of this call only; a test that checks them
    // calls installDB itself.
    LogCapture quiet;
    DBClass::installDB();
  }
};

TEST_F(ContentStoreTest, FreshInstallSeedsEveryStatementInOneTransaction) {
  std::vector<std::string> data;
  for (int i = 1; i <= 10; ++i) {
    data.push_back("INSERT INTO content (serverid, name, typeid) VALUES (" + std::to_string(i) + ", 'n', 1);");
  }
  ASSERT_TRUE(resources.writePropertyList("dbdata", *seedList(data)));
  {
    LogCapture log;
    DBClass::installDB();
    // No version is found on the first run, and the schema statements are logged joined without a
    // separator. The ten data statements do not appear in the log.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"OK!", "versionNo=(null)", "sql=" + kSchema[0] + kSchema[1] + kSchema[2]}));
  }
  EXPECT_EQ(count("select count(*) from content"), 10);

  // A second run finds the version and changes nothing.
  ASSERT_TRUE(resources.writePropertyList("dbdata", *seedList({"INSERT INTO content (serverid) VALUES (99);"})));
  LogCapture log;
  DBClass::installDB();
  // The missing "sql=" line shows that the run ended at the version check. Had it seeded again,
  // the row with serverid 99 would make the count 11.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"OK!", "versionNo=7"}));
  EXPECT_EQ(count("select count(*) from content"), 10);
}

// A failing seed statement must not leave a half-seeded store marked as
// installed: nothing is kept and the next run seeds again.
TEST_F(ContentStoreTest, FailingSeedStatementStoresNothing) {
  // The first statement is valid and the second names a table that does not exist, so the failure
  // comes when the schema and one row have already been run and must be undone.
  ASSERT_TRUE(resources.writePropertyList("dbdata", *seedList({"INSERT INTO content (serverid) VALUES (1);",
                                                               "INSERT INTO missing VALUES (2);"})));
  {
    LogCapture log;
    DBClass::installDB();
    EXPECT_TRUE(log.contains("Seeding the content store failed; nothing was stored."));
  }
  // Asks SQLite's own catalogue, since a count from VersionControl itself would be an error once
  // the table is gone.
  EXPECT_EQ(count("select count(*) from sqlite_master where name = 'VersionControl'"), 0);

  ASSERT_TRUE(resources.writePropertyList("dbdata", *seedList({"INSERT INTO content (serverid) VALUES (1);"})));
  installEmptyStore();
  // One row, not two: the row from the failed run was rolled back with the rest.
  EXPECT_EQ(count("select count(*) from content"), 1);
  EXPECT_EQ(count("select count(*) from VersionControl"), 1);
}

// An entry whose text holds no statement changes nothing, and the rest of
// the seed still goes in.
TEST_F(ContentStoreTest, BlankSeedEntriesAreSkippedOver) {
  std::vector<std::string> schema = kSchema;
  // Puts the empty text between the two CREATE TABLE statements, so that real statements have to
  // follow it.
  schema.insert(schema.begin() + 1, "");
  schema.push_back("  ;  ");
  ASSERT_TRUE(resources.writePropertyList("db", *seedList(schema)));
  ASSERT_TRUE(resources.writePropertyList(
      "dbdata", *seedList({"-- no rows yet", "INSERT INTO content (serverid) VALUES (4);", ""})));
  {
    LogCapture log;
    DBClass::installDB();
    EXPECT_FALSE(log.contains("Seeding the content store failed; nothing was stored."));
  }
  EXPECT_EQ(count("select count(*) from content"), 1);
  EXPECT_EQ(count("select count(*) from VersionControl"), 1);
}

// Identifier 5 comes twice in one batch with different names. The first wins, so 'a' is stored and
// "again" is dropped, and saving the same batch again adds nothing.
TEST_F(ContentStoreTest, SavingKeepsOneRowPerServerIdentifier) {
  installEmptyStore();
  auto items = NSArray::arrayWithObjects({item(5, "a", NSArray::arrayWithObjects({NSStr("x")})),
                                          item(5, "again", nullptr), item(9, "b", NSArray::array())});
  ModContent::saveContent(*items);
  EXPECT_EQ(count("select count(*) from content"), 2);
  ModContent::saveContent(*items);
  EXPECT_EQ(count("select count(*) from content"), 2);
  // The picture list is stored as JSON text in the list column, without spaces.
  EXPECT_EQ(count("select count(*) from content where serverid = 5 and name = 'a' and list = '[\"x\"]'"), 1);
}

// An empty store answers 0 for both. The highest identifier, 9, is saved between the others, so
// taking the last row would give 7 and fail.
TEST_F(ContentStoreTest, HighestAndLowestServerIdentifiers) {
  installEmptyStore();
  EXPECT_EQ(ModContent::getMaxId(), 0);
  EXPECT_EQ(ModContent::getMinId(), 0);
  ModContent::saveContent(*NSArray::arrayWithObjects({item(5, "a", nullptr), item(9, "b", nullptr), item(7, "c", nullptr)}));
  EXPECT_EQ(ModContent::getMaxId(), 9);
  EXPECT_EQ(ModContent::getMinId(), 5);
}

// A plain minimum over 0 and -3 would be -3; the expected 0 means that no positive identifier was
// found.
TEST_F(ContentStoreTest, NonPositiveServerIdentifiersCountAsNone) {
  installEmptyStore();
  ModContent::saveContent(*NSArray::arrayWithObjects({item(0, "zero", nullptr), item(-3, "negative", nullptr)}));
  EXPECT_EQ(ModContent::getMaxId(), 0);
  EXPECT_EQ(ModContent::getMinId(), 0);
}

TEST_F(ContentStoreTest, PictureListOfARow) {
  installEmptyStore();
  ModContent::saveContent(*NSArray::arrayWithObjects({item(5, "a", NSArray::arrayWithObjects({NSStr("a"), NSStr("b")}))}));
  // The argument is the row's id, not the server's identifier: the item with serverid 5 is row 1
  // of the fresh table.
  auto pictures = as<NSArray>(ModContent::getImgListById(1));
  ASSERT_TRUE(pictures);
  EXPECT_EQ(pictures->count(), 2u);
  EXPECT_EQ(pictures->objectAtIndex(1)->description(), "b");
  // An unknown row gives an empty mutable array rather than null.
  auto none = as<NSMutableArray>(ModContent::getImgListById(42));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->count(), 0u);
}

// Serverid 8 is inserted after 3, so it has the higher row id as well and comes first; serverid 5
// belongs to category 2 and must stay out.
TEST_F(ContentStoreTest, ContentListOfACategoryNewestFirst) {
  ASSERT_TRUE(resources.writePropertyList(
      "dbdata", *seedList({"INSERT INTO content (serverid, name, url, typeid) VALUES (3, 'c', 'u3', 1);",
                           "INSERT INTO content (serverid, name, url, typeid) VALUES (8, 'h', 'u8', 1);",
                           "INSERT INTO content (serverid, name, url, typeid) VALUES (5, 'e', 'u5', 2);"})));
  installEmptyStore();
  auto rows = ModContent::getContentList(1);
  ASSERT_EQ(rows->count(), 2u);
  auto first = as<NSDictionary>(rows->objectAtIndex(0));
  EXPECT_EQ(first->count(), 4u);
  EXPECT_EQ(first->objectForKey("serverid")->description(), "8");
  EXPECT_EQ(first->objectForKey("name")->description(), "h");
  EXPECT_EQ(first->objectForKey("url")->description(), "u8");
  EXPECT_EQ(first->objectForKey("id")->description(), "2");
  // The category may be given as an NSNumber as well as a plain integer.
  EXPECT_EQ(ModContent::getContentList(NSNumber::numberWithInt(2))->count(), 1u);

  // Saved rows take the schema's default category.
  ModContent::saveContent(*NSArray::arrayWithObjects({item(11, "saved", nullptr)}));
  EXPECT_EQ(ModContent::getContentList(0)->count(), 1u);
  EXPECT_EQ(ModContent::getContentList(1)->count(), 2u);
}

TEST_F(ContentStoreTest, UnopenableStoreIsReportedAndAnswersEmpty) {
  // SQLite creates a missing file but not a missing directory, so opening fails with its code 14,
  // SQLITE_CANTOPEN.
  ASSERT_TRUE(resources.writePropertyList("systemConfig",
                                          *NSDictionary::withStringKeys({{"dbname", NSStr("missing/s.db")}})));
  LogCapture log;
  DBClass::installDB();
  ModContent::saveContent(*NSArray::arrayWithObjects({item(1, "a", nullptr)}));
  EXPECT_EQ(ModContent::getContentList(1)->count(), 0u);
  EXPECT_EQ(as<NSArray>(ModContent::getImgListById(1))->count(), 0u);
  // Four calls, install, save, content list and picture list, log two lines each.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"error opening!: 14", "Could not open db.", "error opening!: 14",
                                                   "Could not open db.", "error opening!: 14", "Could not open db.",
                                                   "error opening!: 14", "Could not open db."}));
  log.clear();
  EXPECT_EQ(ModContent::getMaxId(), 0);
  EXPECT_EQ(ModContent::getMinId(), 0);
  // The two identifier queries log the failed opening only, without the "Could not open db." line.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"error opening!: 14", "error opening!: 14"}));
}

// Without a "dbname" key there is no SQLite error code in the log, unlike with a path that cannot
// be opened.
TEST_F(ContentStoreTest, StoreWithoutConfiguredNameCannotBeOpened) {
  ASSERT_TRUE(resources.writePropertyList("systemConfig", *NSDictionary::withStringKeys({{"other", NSStr("x")}})));
  LogCapture log;
  DBClass::installDB();
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Could not open db."});
}

TEST_F(ContentStoreTest, FileThatIsNotADatabaseIsLeftAlone) {
  // No install has run yet, and an ofstream does not create directories.
  NSFileManager::defaultManager()->createDirectoryAtPath(resources.documents(), true);
  std::string noise(4096, '\x5a');
  {
    std::ofstream(FileSystemClass::getDBPath(), std::ios::binary) << noise;
  }
  LogCapture log;
  DBClass::installDB();
  ModContent::saveContent(*NSArray::arrayWithObjects({item(1, "a", nullptr)}));
  EXPECT_EQ(ModContent::getContentList(0)->count(), 0u);
  EXPECT_EQ(ModContent::getMaxId(), 0);
  // SQLite looks at a file's header on first use, not on opening, so the failure shows up while
  // seeding and not as a failed open.
  EXPECT_TRUE(log.contains("Seeding the content store failed; nothing was stored."));
  std::ifstream in(FileSystemClass::getDBPath(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), noise);
}

// Uses the shipped lists in place of the fixture's small ones, so it checks the content itself:
// rows in category 1, pictures for each of those rows.
TEST(ShippedContentStoreTest, SeedsOurOwnContent) {
  TemporaryResources shipped(shippedResourcesPath());
  {
    LogCapture quiet;
    DBClass::installDB();
  }
  auto rows = ModContent::getContentList(1);
  // With no rows the loop below would pass without checking anything.
  ASSERT_FALSE(rows->count() == 0);
  for (const id& row : *rows) {
    auto pictures = as<NSArray>(ModContent::getImgListById(as<NSNumber>(as<NSDictionary>(row)->objectForKey("id"))->intValue()));
    ASSERT_TRUE(pictures);
    EXPECT_GT(pictures->count(), 0u);
  }
  // Strictly greater, so a store with a single server identifier would fail.
  EXPECT_GT(ModContent::getMaxId(), ModContent::getMinId());
}
}  // namespace
