/*
 * Exercises a database connection end to end: opening and closing, binding values, refusing bad
 * text, transactions, the statement cache and what closing cleans up. The fixture has already
 * opened a file in a temporary home when a test body starts, so a test creates its own tables
 * first. Much of what is checked is state kept by the connection between calls: the busy flag, the
 * transaction flag, the open result sets and the cached statements. A failed call must leave that
 * state usable, so many tests run one more statement after a refusal. Messages are read through a
 * LogCapture made just before the calls under test.
 */
#include <unistd.h>

#include "platform/foundation/FormatArg.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "tests/Classes/LQDB/DatabaseFixture.h"

namespace {
using DatabaseTest = DatabaseFixture;

// The fixture has already opened the connection, so the first call here is a second open. It must
// keep the existing handle, since replacing it would strand statements prepared on the old one.
// Closing clears the handle, and closing again still answers yes, so a caller need not track
// whether it has closed.
TEST_F(DatabaseTest, OpenAndCloseAreIdempotent) {
  sqlite3* handle = db->sqliteHandle();
  EXPECT_TRUE(db->open());
  EXPECT_EQ(db->sqliteHandle(), handle);
  EXPECT_TRUE(db->goodConnection());
  EXPECT_TRUE(db->close());
  EXPECT_EQ(db->sqliteHandle(), nullptr);
  EXPECT_TRUE(db->close());
  EXPECT_FALSE(db->goodConnection());
}

// An absent path selects SQLite's in-memory database. The path then stays absent, and the last
// check makes sure that SQLite's special name for such a database was not used to create a real
// file in the working directory.
TEST_F(DatabaseTest, NoPathOpensAnInMemoryDatabase) {
  auto memory = LQDatabase::databaseWithPath(std::nullopt);
  ASSERT_TRUE(memory->open());
  EXPECT_TRUE(memory->executeUpdate("create table t (a)"));
  EXPECT_TRUE(memory->tableExists("t"));
  EXPECT_FALSE(memory->databasePath().has_value());
  EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(":memory:"));
}

// SQLite creates a missing file but not a missing folder, so opening fails with 14, its code for a
// file that cannot be opened. The handle must be null afterwards, so that later calls see a closed
// connection.
TEST_F(DatabaseTest, OpeningAFileInAMissingFolderFails) {
  LogCapture log;
  auto missing = LQDatabase::databaseWithPath(home.path() + "/no/such/folder/x.db");
  EXPECT_FALSE(missing->open());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"error opening!: 14"});
  EXPECT_EQ(missing->sqliteHandle(), nullptr);
}

TEST_F(DatabaseTest, StatementsOnAClosedConnectionAnswerNothing) {
  // The table is made while the connection is open, so the refusals below come from the closed
  // connection and not from a missing table.
  run("create table t (a)");
  db->close();
  LogCapture log;
  EXPECT_FALSE(db->executeUpdate("insert into t values (1)"));
  EXPECT_EQ(db->executeQuery("select * from t"), nullptr);
  EXPECT_FALSE(db->stringForQuery("select 1").has_value());
  EXPECT_FALSE(db->tableExists("t"));
  EXPECT_FALSE(db->beginTransaction());
  EXPECT_FALSE(db->inTransaction());
  EXPECT_EQ(db->lastInsertRowId(), 0);
  EXPECT_EQ(db->changes(), 0);
  EXPECT_FALSE(db->validateSQLError("select 1", nullptr));
  std::string notOpen = "The LQDatabase " + db->description() + " is not open.";
  ASSERT_FALSE(log.lines().empty());
  // Only the first line is pinned down; the test leaves open how many lines the later calls log.
  EXPECT_EQ(log.lines().front(), notOpen);
}

// Each kind of value is stored as the library type it stands for.
TEST_F(DatabaseTest, BindsEachKindOfValue) {
  // The column has no declared type, so SQLite applies no conversion and typeof reports the type
  // that was bound. In a text column the integer 42 would come back as text and the test could not
  // tell the two apart.
  run("create table t (v)");
  auto date = NSDate::dateWithTimeIntervalSince1970(1000.5);
  // One value to bind, the type name SQLite should report for it, and its text when read back. An
  // absent text means the text is not compared.
  struct Case {
    LQValue value;
    const char* type;
    std::optional<std::string> text;
  };
  const auto data = std::make_shared<NSData>("\x01\x02", 2);
  const auto emptyData = std::make_shared<NSData>();
  const auto array = NSArray::arrayWithObjects({NSStr("a")});
  const std::string text = "std";
  // Signed integers and booleans bind as integers, but unsigned ones bind as text.
  // 18446744073709551615 is above 9223372036854775807, the largest integer SQLite stores, so text
  // keeps every digit. The kind of the value decides and not its size, which is why 7u is text
  // too. An empty data object must stay a blob and an empty string must stay text; neither may
  // turn into null.
  const Case cases[] = {
      {LQValue(), "null", std::nullopt},
      {LQValue(NSNull::null()), "null", std::nullopt},
      {LQValue(data), "blob", std::string("\x01\x02")},
      {LQValue(emptyData), "blob", ""},
      {LQValue(date), "real", "1000.5"},
      {LQValue(NSNumber::numberWithBool(true)), "integer", "1"},
      {LQValue(NSNumber::numberWithBool(false)), "integer", "0"},
      {LQValue(NSNumber::numberWithInt(-7)), "integer", "-7"},
      {LQValue(NSNumber::numberWithLongLong(1LL << 40)), "integer", "1099511627776"},
      {LQValue(NSNumber::numberWithFloat(0.5f)), "real", "0.5"},
      {LQValue(NSNumber::numberWithDouble(2.25)), "real", "2.25"},
      {LQValue(NSNumber::numberWithUnsignedLongLong(18446744073709551615ULL)), "text", "18446744073709551615"},
      {LQValue(NSStr("héllo")), "text", "héllo"},
      {LQValue(NSStr("")), "text", ""},
      {LQValue(array), "text", array->description()},
      {LQValue(42), "integer", "42"},
      {LQValue(true), "integer", "1"},
      {LQValue(1.5), "real", "1.5"},
      {LQValue(7u), "text", "7"},
      {LQValue("plain"), "text", "plain"},
      {LQValue(text), "text", "std"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.description());
    // Each round leaves a single row, so the query below can only read the value just bound.
    run("delete from t");
    ASSERT_TRUE(db->executeUpdate("insert into t values (?)", c.value));
    auto rs = db->executeQuery("select typeof(v), v from t");
    ASSERT_TRUE(rs && rs->next());
    EXPECT_EQ(rs->stringForColumnIndex(0), c.type);
    if (c.text) {
      EXPECT_EQ(rs->stringForColumnIndex(1), c.text);
    }
    // Closed here so that no statement is still reading the table when the next round deletes from
    // it.
    rs->close();
  }
}

// The two values differ in kind, so binding them in the wrong order would leave no row with b = 2.
// Column b has no declared type either, so the number must arrive as an integer: the text '2'
// would not equal the integer 2.
TEST_F(DatabaseTest, ArrayArgumentsBindInOrder) {
  run("create table t (a, b)");
  EXPECT_TRUE(db->executeUpdateWithArgumentsInArray("insert into t values (?, ?)",
                                                    *NSArray::arrayWithObjects({NSStr("x"), NSNumber::numberWithInt(2)})));
  auto rs = db->executeQueryWithArgumentsInArray("select a from t where b = ?",
                                                 *NSArray::arrayWithObjects({NSNumber::numberWithInt(2)}));
  ASSERT_TRUE(rs && rs->next());
  EXPECT_EQ(rs->stringForColumn("a"), "x");
}

// Too few values are an error, too many are not. Two placeholders with one value are refused
// before anything is stored, while with three values the third is dropped. The final count of 1
// shows that only the last insert ran.
TEST_F(DatabaseTest, WrongBindCountIsRefusedAndExtraValuesIgnored) {
  run("create table t (a, b)");
  LogCapture log;
  EXPECT_FALSE(db->executeUpdate("insert into t values (?, ?)", 1));
  EXPECT_EQ(db->executeQuery("select * from t where a = ? and b = ?", 1), nullptr);
  // The update's message carries the statement's text and the query's does not, so the two lines
  // are compared in full.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "Error: the bind count is not correct for the # of variables (insert into t values (?, ?)) "
                             "(executeUpdate)",
                             "Error: the bind count is not correct for the # of variables (executeQuery)"}));
  // A refusal has to release the busy flag on its way out, or the correct insert below would be
  // refused as well.
  EXPECT_FALSE(db->inUse());
  EXPECT_TRUE(db->executeUpdate("insert into t values (?, ?)", 1, 2, 3));
  EXPECT_EQ(db->intForQuery("select count(*) from t"), 1);
}

// Stepping such a statement yields a row where an update normally reports that it is done. Both
// count as success, and the query at the end shows that the connection was not left busy by the
// unread row.
TEST_F(DatabaseTest, UpdateThatYieldsARowCountsAsRun) {
  EXPECT_TRUE(db->executeUpdate("select 1"));
  EXPECT_TRUE(db->executeUpdate("pragma user_version"));
  EXPECT_TRUE(db->goodConnection());
  EXPECT_EQ(db->intForQuery("select 5"), 5);
}

TEST_F(DatabaseTest, MalformedStatementFailsWithTheLibrarysMessage) {
  NSErrorPtr error;
  EXPECT_FALSE(db->executeUpdate("selct 1"));
  EXPECT_FALSE(db->updateErrorBind("selct 1", &error, LQValue()));
  ASSERT_TRUE(error);
  // SQLite's message is stored as the error's domain and its result code as the error's code, with
  // no user info. Code that reads these errors depends on that layout.
  EXPECT_EQ(error->domain(), "near \"selct\": syntax error");
  EXPECT_EQ(error->code(), SQLITE_ERROR);
  EXPECT_EQ(error->userInfo()->count(), 0u);

  // The same malformed query runs twice, as failures to prepare a query are logged only after
  // logging has been switched on. The null answer is the same either way.
  LogCapture log;
  EXPECT_EQ(db->executeQuery("selct 1"), nullptr);
  EXPECT_TRUE(log.lines().empty());
  db->setLogsErrors(true);
  EXPECT_EQ(db->executeQuery("selct 1"), nullptr);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"DB Error: 1 \"near \"selct\": syntax error\"", "DB Query: selct 1"}));
  EXPECT_FALSE(db->inUse());
  EXPECT_TRUE(db->goodConnection());
}

// Text with no statement in it runs nothing; it must not keep the connection
// busy, or every later statement, COMMIT and ROLLBACK included, is refused.
TEST_F(DatabaseTest, TextWithoutAStatementRunsNothingAndLeavesTheConnectionFree) {
  run("create table t (a)");
  const std::string blanks[] = {"", "   ", "\n\t", ";", " ; ;", "-- only a comment", "/* a comment */"};
  int inserted = 0;
  // Both modes are covered because the cache is a second place where a statement that does not
  // exist could be kept.
  for (bool caching : {false, true}) {
    db->setShouldCacheStatements(caching);
    for (const std::string& blank : blanks) {
      SCOPED_TRACE((caching ? "cached: '" : "'") + blank + "'");
      LogCapture log;
      // A transaction surrounds each text because COMMIT and ROLLBACK are themselves statements
      // and would be refused if a blank text left the connection busy.
      ASSERT_TRUE(db->beginTransaction());
      EXPECT_TRUE(db->executeUpdate(blank));
      NSErrorPtr error;
      // The two values have no placeholder to go to. They count as extra values and are ignored,
      // so the call still succeeds and stores no error.
      EXPECT_TRUE(db->updateErrorBind(blank, &error, LQValue(), 1));
      EXPECT_FALSE(error);

      auto rs = db->executeQuery(blank);
      // Blank text gives a result set without rows, while a failed query gives null, so a caller
      // can tell the two apart.
      ASSERT_TRUE(rs);
      EXPECT_FALSE(rs->next());
      EXPECT_EQ(db->openResultSetCount(), 0u);
      EXPECT_FALSE(db->stringForQuery(blank));
      EXPECT_EQ(db->cachedStatementForQuery(blank), nullptr);

      // The counter numbers the committed rows from 1. With 7 blank texts in 2 modes it ends at
      // 14. The rows written in the second transaction hold 0 instead, so one that survived its
      // rollback can be counted separately.
      EXPECT_TRUE(db->executeUpdate("insert into t values (?)", ++inserted));
      EXPECT_TRUE(db->commit());
      EXPECT_FALSE(db->inUse());

      ASSERT_TRUE(db->beginTransaction());
      EXPECT_TRUE(db->executeUpdate(blank));
      EXPECT_TRUE(db->executeUpdate("insert into t values (0)"));
      EXPECT_TRUE(db->rollback());
      EXPECT_FALSE(db->inUse());
      EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    }
  }
  EXPECT_EQ(db->intForQuery("select count(*) from t"), inserted);
  EXPECT_EQ(db->intForQuery("select count(*) from t where a = 0"), 0);
}

// Only the first statement of a text runs: one with another after it is
// refused whole, rather than run in part and answered as done.
TEST_F(DatabaseTest, TextWithAStatementAfterTheFirstIsRefusedAndRunsNothing) {
  run("create table t (a)");
  // What follows the first statement need not be valid: a lone x is enough to refuse the text. A
  // comment between two statements does not hide the second, and in the last text a leading
  // semicolon does not hide the two statements after it.
  const std::string refused[] = {
      "insert into t values (1); insert into t values (2)",
      "insert into t values (1);insert into t values (2);",
      "insert into t values (1); -- the second:\n insert into t values (2)",
      "insert into t values (1) /* c */ ; x",
      "; insert into t values (1); delete from t",
  };
  for (bool caching : {false, true}) {
    db->setShouldCacheStatements(caching);
    for (const std::string& sql : refused) {
      SCOPED_TRACE((caching ? "cached: " : "") + sql);
      LogCapture log;
      EXPECT_FALSE(db->executeUpdate(sql));
      NSErrorPtr error;
      EXPECT_FALSE(db->updateErrorBind(sql, &error, LQValue()));
      ASSERT_TRUE(error);
      // The message is the wrapper's own, paired with SQLite's code for misuse, and sits in the
      // domain just like a message from the library.
      EXPECT_EQ(error->domain(), "more than one statement in the text; none was run");
      EXPECT_EQ(error->code(), SQLITE_MISUSE);
      EXPECT_EQ(db->executeQuery(sql), nullptr);
      EXPECT_EQ(db->cachedStatementForQuery(sql), nullptr);
      // Both update calls log under the name executeUpdate, so the first two lines are the same;
      // the third comes from the query.
      EXPECT_EQ(log.lines(),
                (std::vector<std::string>{
                    "Error: more than one statement in the text; none was run (" + sql + ") (executeUpdate)",
                    "Error: more than one statement in the text; none was run (" + sql + ") (executeUpdate)",
                    "Error: more than one statement in the text; none was run (" + sql + ") (executeQuery)"}));
      EXPECT_FALSE(db->inUse());
    }
  }
  // The table is still empty after both modes, so no refused text had its first insert carried
  // out.
  EXPECT_EQ(db->intForQuery("select count(*) from t"), 0);

  // White space, semicolons and comments after the statement are no statement.
  const std::string accepted[] = {"insert into t values (1);", "insert into t values (1) ;; \n\t",
                                  "insert into t values (1); -- done", "insert into t values (1) /* done */;",
                                  "insert into t values (1); /* not closed"};
  for (const std::string& sql : accepted) {
    SCOPED_TRACE(sql);
    EXPECT_TRUE(db->executeUpdate(sql));
    // Takes whatever follows the first closing parenthesis, such as ' -- done' with its semicolon,
    // and puts it after a query, so each ending is tried on the query path as well as the update
    // path.
    auto rs = db->executeQuery("select count(*) from t" + sql.substr(sql.find(')') + 1));
    ASSERT_TRUE(rs);
    rs->close();
  }
  EXPECT_EQ(db->intForQuery("select count(*) from t"), static_cast<int>(std::size(accepted)));
}

TEST_F(DatabaseTest, StepFailuresAreLoggedAndAnsweredNo) {
  run("create table t (id integer primary key, v not null)");
  run("insert into t values (1, 'a')");
  LogCapture log;
  NSErrorPtr error;
  // The statement prepares without trouble and fails only when stepped, because id 1 is taken.
  // Unlike a failure to prepare, this reaches the caller only as a false answer, the log and the
  // last error code.
  EXPECT_FALSE(db->updateErrorBind("insert into t values (1, 'b')", &error, LQValue()));
  EXPECT_FALSE(error) << "step failures store no error";
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"Unknown error calling sqlite3_step (19: UNIQUE constraint failed: t.id) eu",
                                      "DB Query: insert into t values (1, 'b')"}));
  EXPECT_TRUE(db->hadError());
  EXPECT_EQ(db->lastErrorCode(), SQLITE_CONSTRAINT);
  EXPECT_EQ(db->stringForQuery("select v from t where id = 1"), "a");
}

TEST_F(DatabaseTest, ChangesAndLastInsertRowId) {
  run("create table t (id integer primary key, v)");
  run("insert into t (v) values ('a')");
  run("insert into t (v) values ('b')");
  EXPECT_EQ(db->lastInsertRowId(), 2);
  run("update t set v = 'c'");
  // The update touches both rows, so the count is 2, whereas each insert before it changed one.
  EXPECT_EQ(db->changes(), 2);
  LogCapture log;
  // Setting the flag by hand imitates a statement under way. Both getters then log a line and
  // answer 0 instead of the real 2, so a 0 from them does not prove that nothing changed.
  db->setInUse(true);
  EXPECT_EQ(db->changes(), 0);
  EXPECT_EQ(db->lastInsertRowId(), 0);
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_TRUE(log.contains("is currently in use."));
  // A statement refuses to start while another one is under way.
  EXPECT_FALSE(db->executeUpdate("delete from t"));
  EXPECT_EQ(db->executeQuery("select 1"), nullptr);
  // Has to be cleared by hand, since no real statement will end and do it; otherwise the count
  // below would be refused.
  db->setInUse(false);
  EXPECT_EQ(db->intForQuery("select count(*) from t"), 2);
}

TEST_F(DatabaseTest, TransactionsRunTheirStatementsAndTrackTheirState) {
  run("create table t (a)");
  LogCapture log;
  db->setTraceExecution(true);
  EXPECT_TRUE(db->beginTransaction());
  EXPECT_TRUE(db->inTransaction());
  // The connection reports itself in use for the whole transaction, yet the statements inside it
  // still run. The answer therefore does not mean that the next statement will be refused.
  EXPECT_TRUE(db->inUse());
  EXPECT_TRUE(db->executeUpdate("insert into t values (?)", 1));
  EXPECT_TRUE(db->rollback());
  EXPECT_FALSE(db->inTransaction());
  EXPECT_TRUE(db->beginDeferredTransaction());
  EXPECT_TRUE(db->executeUpdate("insert into t values (?)", 2));
  EXPECT_TRUE(db->commit());
  EXPECT_FALSE(db->inUse());
  db->setTraceExecution(false);
  // The 1 was rolled back and the 2 committed; a rollback without effect would make the sum 3.
  EXPECT_EQ(db->intForQuery("select sum(a) from t"), 2);

  // The trace shows which SQL each call sends: the plain begin takes an exclusive transaction at
  // once, and the deferred one has its own call.
  std::string prefix = db->description() + " executeUpdate: ";
  for (const char* sql : {"BEGIN EXCLUSIVE TRANSACTION;", "ROLLBACK TRANSACTION;", "BEGIN DEFERRED TRANSACTION;",
                          "COMMIT TRANSACTION;"}) {
    EXPECT_TRUE(log.contains(prefix + sql)) << sql;
  }
  EXPECT_TRUE(log.contains("obj: 2"));
  // Committing without a transaction fails and leaves the state alone.
  db->setInTransaction(true);
  EXPECT_FALSE(db->commit());
  EXPECT_TRUE(db->inTransaction());
}

TEST_F(DatabaseTest, CachedStatementIsPreparedOnceAndCounted) {
  run("create table t (a)");
  db->setShouldCacheStatements(true);
  const std::string insert = "insert into t values (?)";
  EXPECT_TRUE(db->executeUpdate(insert, 1));
  auto cached = db->cachedStatementForQuery(insert);
  ASSERT_TRUE(cached);
  // The raw handle is kept for comparison: the same pointer after the second insert shows that the
  // text was not prepared again.
  sqlite3_stmt* handle = cached->statement();
  EXPECT_TRUE(db->executeUpdate(insert, 2));
  EXPECT_EQ(cached->statement(), handle);
  EXPECT_EQ(cached->useCount(), 2);
  EXPECT_EQ(cached->query(), insert);
  EXPECT_EQ(cached->description(), defaultObjectDescription(cached.get()) + " 2 hit(s) for query " + insert);

  // Closing the result set makes its statement free for the second round. Both rounds read 1 + 2 =
  // 3 and raise the use count to 2.
  for (int round = 0; round < 2; ++round) {
    auto rs = db->executeQuery("select sum(a) from t");
    ASSERT_TRUE(rs && rs->next());
    EXPECT_EQ(rs->intForColumnIndex(0), 3);
    rs->close();
  }
  EXPECT_EQ(db->cachedStatementForQuery("select sum(a) from t")->useCount(), 2);
  // One entry for the insert and one for the query. The table's definition ran before caching was
  // switched on, so it is not among them.
  EXPECT_EQ(db->cachedStatements()->count(), 2u);

  // Emptying the cache finalizes its statements; the text is prepared anew.
  db->clearCachedStatements();
  // The test still holds the old cache entry, so its handle has to be null; a stale pointer would
  // lead to a finalized statement.
  EXPECT_EQ(cached->statement(), nullptr);
  EXPECT_TRUE(db->executeUpdate(insert, 3));
  ASSERT_TRUE(db->cachedStatementForQuery(insert));
  EXPECT_EQ(db->cachedStatementForQuery(insert)->useCount(), 1);

  db->setShouldCacheStatements(false);
  EXPECT_EQ(db->cachedStatementForQuery(insert), nullptr);
  // Switching caching off removes the cache itself, so the answer is null and not an empty
  // dictionary.
  EXPECT_EQ(db->cachedStatements(), nullptr);
}

// A wrong bind count on a cached statement must not finalize the handle the
// cache still holds.
TEST_F(DatabaseTest, BindFailureKeepsTheCachedStatementUsable) {
  run("create table t (a, b)");
  db->setShouldCacheStatements(true);
  const std::string insert = "insert into t values (?, ?)";
  EXPECT_TRUE(db->executeUpdate(insert, 1, 2));
  EXPECT_FALSE(db->executeUpdate(insert, 3));
  EXPECT_TRUE(db->executeUpdate(insert, 4, 5));
  // Asked twice, so that the second refusal starts from whatever the first one left in the cache.
  EXPECT_FALSE(db->executeQuery("select * from t where a = ?"));
  EXPECT_FALSE(db->executeQuery("select * from t where a = ?"));
  EXPECT_EQ(db->intForQuery("select count(*) from t where b is not null"), 2);
  // Closing has to finalize the cached handles, so one that a refused call had already finalized
  // would cause trouble here.
  EXPECT_TRUE(db->close());
}

// Two open result sets of the same cached query each keep their own rows.
TEST_F(DatabaseTest, CachedQueryStillBeingReadIsNotReused) {
  run("create table t (a)");
  for (int i = 1; i <= 3; ++i) db->executeUpdate("insert into t values (?)", i);
  db->setShouldCacheStatements(true);
  const std::string query = "select a from t where a >= ? order by a";
  auto first = db->executeQuery(query, 1);
  ASSERT_TRUE(first && first->next());
  // Asks for rows from 3 on while the first result set still stands on row 1. With a shared
  // handle, the new binding and reset would move the first set, which would then read 3 instead of
  // 1.
  auto second = db->executeQuery(query, 3);
  ASSERT_TRUE(second && second->next());
  EXPECT_EQ(second->intForColumnIndex(0), 3);
  EXPECT_EQ(first->intForColumnIndex(0), 1);
  ASSERT_TRUE(first->next());
  EXPECT_EQ(first->intForColumnIndex(0), 2);
  EXPECT_FALSE(second->next());
}

// Text bound to a query stays valid after the caller's own copy is gone.
TEST_F(DatabaseTest, BoundTextOutlivesTheCallersCopy) {
  run("create table t (name, blob)");
  run("insert into t values ('needle-needle-needle', x'0102')");
  std::shared_ptr<LQResultSet> rs;
  {
    std::string name = "needle-needle-needle";
    auto bytes = std::make_shared<NSData>("\x01\x02", 2);
    rs = db->executeQuery("select count(*) from t where name = ? and blob = ?", name, bytes);
    // The query has been bound but not stepped, so SQLite compares the values only at next()
    // below. Overwriting the name in place makes a statement that still pointed at the caller's
    // characters compare a run of x and count 0.
    name.assign(name.size(), 'x');
  }
  ASSERT_TRUE(rs && rs->next());
  EXPECT_EQ(rs->intForColumnIndex(0), 1);
}

TEST_F(DatabaseTest, FormatConversionsBecomeParameters) {
  run("create table t (a, b, c)");
  EXPECT_TRUE(db->executeUpdateWithFormat("insert into t values (%d, %@, %s)", 5, NSStr("five"), "cinq"));
  // The doubled percent sign becomes a single one inside the quoted text and uses up no value, so
  // 0.5 still goes to the last column.
  EXPECT_TRUE(db->executeUpdateWithFormat("insert into t values (%ld, '100%%', %f)", 6L, 0.5));
  EXPECT_EQ(db->stringForQuery("select b from t where a = 5"), "five");
  EXPECT_EQ(db->stringForQuery("select c from t where a = 5"), "cinq");
  EXPECT_EQ(db->stringForQuery("select b from t where a = 6"), "100%");
  auto rs = db->executeQueryWithFormat("select count(*) from t where a = %d or b = %@", 6, NSStr("five"));
  // One row matches by a = 6 and the other by b = 'five', so 2 proves that both parameters were
  // bound.
  ASSERT_TRUE(rs && rs->next());
  EXPECT_EQ(rs->intForColumnIndex(0), 2);
}

// Needs no connection, since the translation is a static function that fills in the SQL text and
// the list of values to bind.
TEST(ExtractSQLTest, TranslatesEachConversion) {
  struct Case {
    const char* format;
    std::vector<FormatArg> values;
    const char* sql;
    std::vector<std::string> bound;
  };
  const NSObject* none = nullptr;
  auto object = NSStr("obj");
  // A null object binds nothing and leaves the bare @ in the text. An unknown conversion loses its
  // percent sign but keeps its letters and uses no value, so %lx becomes lx, and a percent sign at
  // the very end disappears. In %%d the pair is consumed first, which leaves a literal %d and no
  // parameter.
  const Case cases[] = {
      {"a=%@", {object}, "a=?", {"obj"}},
      {"a=%@", {none}, "a=@", {}},
      {"%c%s", {'x', "text"}, "??", {"x", "text"}},
      {"%d %D %i %u %U", {1, 2, 3, 4u, 5u}, "? ? ? ? ?", {"1", "2", "3", "4", "5"}},
      {"%hi %hu", {-1, 2}, "? ?", {"-1", "2"}},
      {"%ld %lu %lld %llu", {-1L, 2UL, -3LL, 4ULL}, "? ? ? ?", {"-1", "2", "-3", "4"}},
      {"%qi %qu", {-5LL, 6ULL}, "? ?", {"-5", "6"}},
      {"%f %g", {0.5, 2.0}, "? ?", {"0.5", "2"}},
      {"100%% done", {}, "100% done", {}},
      {"%%d", {}, "%d", {}},
      {"%x %lx %hx %q", {}, "x lx hx q", {}},
      {"end %", {}, "end ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::string sql;
    LQDatabase::ExtractedArguments arguments;
    LQDatabase::extractSQL(c.format, c.values, sql, arguments);
    EXPECT_EQ(sql, c.sql);
    std::vector<std::string> bound;
    for (const LQValue& value : arguments.values()) bound.push_back(value.description());
    EXPECT_EQ(bound, c.bound);
  }
}

TEST_F(DatabaseTest, CloseEndsOpenResultSetsAndLeakedStatements) {
  run("create table t (a)");
  run("insert into t values (1)");
  auto rs = db->executeQuery("select a from t");
  ASSERT_TRUE(rs);
  EXPECT_EQ(db->openResultSetCount(), 1u);
  sqlite3_stmt* leaked = nullptr;
  // Prepared directly through SQLite, so the wrapper has no record of it. SQLite refuses to close
  // a connection that still has such a statement, so close() must find and finalize it; the
  // pointer is invalid afterwards.
  ASSERT_EQ(sqlite3_prepare_v2(db->sqliteHandle(), "select 1", -1, &leaked, nullptr), SQLITE_OK);
  LogCapture log;
  EXPECT_TRUE(db->close());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Closing leaked statement"});
  // The caller still holds the result set, so closing has to detach it: without a statement or a
  // parent it can only answer that there are no rows.
  EXPECT_EQ(rs->statement(), nullptr);
  EXPECT_EQ(rs->parentDB(), nullptr);
  EXPECT_FALSE(rs->next());
}

TEST_F(DatabaseTest, LibraryFacts) {
  EXPECT_EQ(LQDatabase::sqliteLibVersion(), sqlite3_libversion());
  EXPECT_EQ(LQDatabase::isThreadSafe(), sqlite3_threadsafe() != 0);
  // Both key calls answer no even though the connection is open and a key is given.
  EXPECT_FALSE(db->rekey(NSStr("k")));
  EXPECT_FALSE(db->setKey(NSStr("k")));
}
}  // namespace
