/*
 * Follows a result set from the query that makes it, through next() and the getters, to its end by
 * close, by release or by losing its connection. A fresh result set stands before the first row,
 * so next() must succeed before values are read. The connection counts the sets that are open, and
 * the tests watch that count to see when one has let go. Column names are matched without regard
 * to case, and much of the rest concerns nulls, odd names and reuse through the statement cache.
 */
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "tests/Classes/LQDB/DatabaseFixture.h"

namespace {
class ResultSetTest : public DatabaseFixture {
 protected:
  // The rows differ on purpose: the first has a null note, the second an empty blob and a note
  // whose text is a number.
  void SetUp() override {
    DatabaseFixture::SetUp();
    run("create table t (id integer, Name text, score real, photo blob, note text)");
    run("insert into t values (1, 'one', 1.5, x'00ff', null)");
    run("insert into t values (2, 'two', 2.5, x'', '42')");
  }
  // Returns the set already standing on its first row, so a caller reads at once and another
  // next() would skip that row. A failure is recorded but does not stop the test, so the result
  // may still be null.
  std::shared_ptr<LQResultSet> firstRow(const std::string& sql) {
    auto rs = db->executeQuery(sql);
    EXPECT_TRUE(rs && rs->next()) << sql;
    return rs;
  }
};

// The set counts as open from the moment it is made, before any step. Reaching the end closes it,
// which drops the statement and the registration without a call to close().
TEST_F(ResultSetTest, QueryWithoutRowsClosesAtFirstNext) {
  auto rs = db->executeQuery("select * from t where id = 99");
  ASSERT_TRUE(rs);
  EXPECT_EQ(db->openResultSetCount(), 1u);
  EXPECT_FALSE(rs->next());
  EXPECT_EQ(rs->statement(), nullptr);
  EXPECT_EQ(db->openResultSetCount(), 0u);
}

TEST_F(ResultSetTest, StepsThroughEveryRow) {
  auto rs = db->executeQuery("select id from t order by id");
  std::vector<int> ids;
  while (rs->next()) {
    EXPECT_TRUE(rs->hasAnotherRow());
    ids.push_back(rs->intForColumn("id"));
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 2}));
}

TEST_F(ResultSetTest, TypedGettersByPositionAndByName) {
  auto rs = firstRow("select * from t where id = 1");
  EXPECT_EQ(rs->columnCount(), 5);
  EXPECT_EQ(rs->columnNameForIndex(1), "Name");
  // The columns are declared as id, Name and score; asking for ID, Id or SCORE shows that the
  // spelling of the query does not matter.
  EXPECT_EQ(rs->intForColumn("ID"), 1);
  EXPECT_EQ(rs->longForColumn("id"), 1);
  EXPECT_EQ(rs->longLongIntForColumn("Id"), 1);
  EXPECT_TRUE(rs->boolForColumn("id"));
  EXPECT_DOUBLE_EQ(rs->doubleForColumn("SCORE"), 1.5);
  EXPECT_EQ(rs->stringForColumn("name"), "one");
  EXPECT_STREQ(rs->UTF8StringForColumnName("name"), "one");
  EXPECT_EQ(rs->dataForColumn("photo")->length(), 2u);
  EXPECT_EQ(rs->dataNoCopyForColumn("photo")->vector(), (std::vector<std::uint8_t>{0x00, 0xff}));
  EXPECT_DOUBLE_EQ(rs->dateForColumn("score")->timeIntervalSince1970(), 1.5);
  EXPECT_TRUE(rs->columnIsNull("note"));
  EXPECT_FALSE(rs->columnIndexIsNull(0));
  // NULL reads as nothing or zero.
  EXPECT_FALSE(rs->stringForColumn("note"));
  EXPECT_FALSE(rs->dataForColumn("note"));
  EXPECT_FALSE(rs->dateForColumn("note"));
  EXPECT_EQ(rs->UTF8StringForColumnName("note"), nullptr);
  EXPECT_EQ(rs->intForColumn("note"), 0);
  // Positions outside the row read as NULL.
  EXPECT_EQ(rs->intForColumnIndex(9), 0);
  EXPECT_FALSE(rs->stringForColumnIndex(-1));
  EXPECT_TRUE(isKindOf<NSNull>(rs->objectForColumnIndex(9)));
}

TEST_F(ResultSetTest, ObjectsFollowTheValuesType) {
  auto rs = firstRow("select * from t where id = 2");
  EXPECT_EQ(as<NSNumber>(rs->objectForColumnName("id"))->longLongValue(), 2);
  EXPECT_DOUBLE_EQ(as<NSNumber>(rs->objectForColumnName("score"))->doubleValue(), 2.5);
  EXPECT_EQ(as<NSString>(rs->objectForColumnName("name"))->str(), "two");
  // SQLite hands back a null pointer for a blob of length zero, so only the column's type tells it
  // from NULL. It must come back as an empty data object.
  auto emptyBlob = as<NSData>(rs->objectForColumnName("photo"));
  ASSERT_TRUE(emptyBlob);
  EXPECT_EQ(emptyBlob->length(), 0u);
  EXPECT_EQ(rs->intForColumn("note"), 42);
}

TEST_F(ResultSetTest, ResultDictHasLowerCasedNamesAndTheNullObject) {
  auto rs = firstRow("select id, Name, note from t where id = 1");
  auto row = rs->resultDict();
  ASSERT_TRUE(row);
  // The null note keeps its key and maps to the null object, so the count equals the number of
  // columns.
  EXPECT_EQ(row->count(), 3u);
  EXPECT_EQ(row->objectForKey("name")->description(), "one");
  EXPECT_TRUE(isKindOf<NSNull>(row->objectForKey("note")));
  EXPECT_EQ(rs->columnNameToIndexMap()->count(), 3u);
}

// Both names become 'value' in lower case and so share one key. The later column replaces the
// earlier, and the name lookup and the dictionary must agree on 2.
TEST_F(ResultSetTest, NamesDifferingOnlyInCaseKeepTheLastColumn) {
  auto rs = firstRow("select 1 as Value, 2 as VALUE");
  EXPECT_EQ(rs->intForColumn("value"), 2);
  auto row = rs->resultDict();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->count(), 1u);
  EXPECT_EQ(as<NSNumber>(row->objectForKey("value"))->intValue(), 2);
}

// Names beyond ASCII match by their Unicode lower case, with no language's
// special cases, whatever the ASCII letters' case around them.
TEST_F(ResultSetTest, NamesBeyondASCIIMatchByUnicodeLowerCase) {
  // Lower-casing does not turn ß into ss, so GRÖSSE finds nothing. KIŞ becomes kiş with a dotted
  // i, as in plain Unicode, so the Turkish spelling with a dotless ı is not found either.
  auto rs = firstRow("select 1 as \"Größe\", 2 as \"ÉTAT\", 3 as \"KIŞ\"");
  const struct {
    const char* asked;
    int position;
  } cases[] = {
      {"größe", 0}, {"GRÖßE", 0}, {"GRÖSSE", -1}, {"état", 1}, {"ÉTAT", 1},
      {"éTaT", 1},  {"kiş", 2},   {"KIŞ", 2},     {"kIş", 2},  {"kış", -1},
  };
  LogCapture log;
  for (const auto& each : cases) EXPECT_EQ(rs->columnIndexForName(each.asked), each.position) << each.asked;
}

TEST_F(ResultSetTest, WarningsForUnknownColumnsAndMissingRows) {
  LogCapture log;
  auto rs = db->executeQuery("select id from t");
  // Asked before the first next(), when there is no current row yet, so it warns and answers null.
  EXPECT_EQ(rs->resultDict(), nullptr);
  ASSERT_TRUE(rs->next());
  EXPECT_FALSE(rs->stringForColumn("Missing"));
  EXPECT_EQ(rs->columnIndexForName("Missing"), -1);
  // Names are lower-cased before the lookup, so the warning says 'missing' and not 'Missing'. It
  // appears twice because the string getter and the index lookup each cause one.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Warning: There seem to be no columns in this set.",
                                                   "Warning: I could not find the column named 'missing'.",
                                                   "Warning: I could not find the column named 'missing'."}));
}

TEST_F(ResultSetTest, ClosedResultSetAnswersNothing) {
  auto rs = firstRow("select * from t");
  rs->close();
  // The second close must do nothing, since the statement has already been given up.
  rs->close();
  EXPECT_EQ(rs->intForColumnIndex(0), 0);
  EXPECT_FALSE(rs->stringForColumnIndex(1));
  EXPECT_EQ(rs->columnCount(), 0);
  EXPECT_FALSE(rs->hasAnotherRow());
  LogCapture log;
  EXPECT_FALSE(rs->next());
  ASSERT_EQ(log.lines().size(), 1u);
  // 21 is SQLite's misuse code, given because there is no statement left to step. Only the start
  // and end are compared, which leaves SQLite's own wording free to vary.
  EXPECT_TRUE(log.lines()[0].starts_with("Error calling sqlite3_step (21: ")) << log.lines()[0];
  EXPECT_TRUE(log.lines()[0].ends_with(") rs"));
}

TEST_F(ResultSetTest, ReleasedResultSetUnregistersAndUpdatesGoOnMeanwhile) {
  {
    auto rs = firstRow("select * from t");
    EXPECT_TRUE(db->executeUpdate("insert into t (id) values (3)"));
    EXPECT_EQ(db->openResultSetCount(), 1u);
  }
  // Leaving the block drops the only reference. The set was never read to its end or closed, so
  // its release alone must unregister it.
  EXPECT_EQ(db->openResultSetCount(), 0u);
  EXPECT_EQ(db->intForQuery("select count(*) from t"), 3);
}

// Values are set as text under the column's own spelling, so the key is Name here but name in
// resultDict(). The null note is skipped, which leaves 2 entries from 3 columns.
TEST_F(ResultSetTest, KvcMagicSetsTextOfNonNullColumns) {
  auto rs = firstRow("select id, Name, note from t where id = 1");
  auto object = NSMutableDictionary::dictionary();
  rs->kvcMagic(*object);
  EXPECT_EQ(object->count(), 2u);
  EXPECT_EQ(object->objectForKey("Name")->description(), "one");
  EXPECT_EQ(object->objectForKey("id")->description(), "1");
}

// A cached query run again may step through a result set made before, but
// never one its caller still holds, and it reads the statement's columns as
// they are now.
TEST_F(ResultSetTest, CachedQueryRunAgainLeavesAHeldResultSetAlone) {
  db->setShouldCacheStatements(true);
  const std::string sql = "select * from t where id = ?";
  auto held = db->executeQuery(sql, 1);
  ASSERT_TRUE(held && held->next());
  // Closed but still referenced by the test, so the next run may not take this object over and
  // change it behind its holder.
  held->close();

  auto again = db->executeQuery(sql, 2);
  ASSERT_TRUE(again && again->next());
  EXPECT_NE(again, held);
  EXPECT_EQ(held->statement(), nullptr);
  EXPECT_EQ(held->parentDB(), nullptr);
  EXPECT_EQ(held->query(), sql);
  EXPECT_EQ(again->stringForColumn("name"), "two");
  EXPECT_FALSE(again->next());
  // Lets go of the second set, so nobody holds it when the query runs once more.
  again.reset();

  // The cached 'select *' now yields one more column. A map of names kept from the earlier run
  // would not know Extra, so the names have to be read again.
  run("alter table t add column Extra text default 'added'");
  auto afterSchemaChange = db->executeQuery(sql, 1);
  ASSERT_TRUE(afterSchemaChange && afterSchemaChange->next());
  EXPECT_EQ(afterSchemaChange->stringForColumn("EXTRA"), "added");
  EXPECT_EQ(afterSchemaChange->stringForColumn("name"), "one");
  EXPECT_EQ(db->openResultSetCount(), 1u);
}

TEST_F(ResultSetTest, ResultSetOutlivingItsConnectionIsClosed) {
  auto rs = firstRow("select * from t");
  // Drops the test's reference to the connection. The result set must not keep the connection
  // alive, and it has to be detached so that it does not point to one that is gone.
  db.reset();
  EXPECT_EQ(rs->parentDB(), nullptr);
  EXPECT_EQ(rs->statement(), nullptr);
}
}  // namespace

namespace {
TEST_F(ResultSetTest, TextThatIsNotUTF8ReadsAsValidText) {
  run("insert into t (id, name) values (9, cast(x'41ff42' as text))");
  auto rs = firstRow("select name from t where id = 9");
  // The byte ff cannot occur in UTF-8, so it is replaced by U+FFFD, written as EF BF BD, and the A
  // and B around it survive. The literal is split because B is also a hex digit and would
  // otherwise be read as part of the last escape.
  EXPECT_EQ(rs->stringForColumnIndex(0), "A\xEF\xBF\xBD" "B");
  EXPECT_EQ(rs->objectForColumnIndex(0)->description(), "A\xEF\xBF\xBD" "B");
}
}  // namespace
