// Bad input and a busy database: each gives its answer and log line, and the
// database file is left as it was.

#include <random>

#include "platform/foundation/LogCapture.h"
#include "tests/Classes/LQDB/DatabaseFixture.h"

namespace {
// Drives the database wrapper against a lock held by a second connection, a file of noise and a
// file cut short. The busy and truncation tests first store rows through fill; the noise test
// replaces the file outright. Refused calls must answer false or empty, and the two damaged files
// are compared byte for byte once their connection is closed.
class RobustnessTest : public DatabaseFixture {
 protected:
  void fill(int rows) {
    run("create table t (id integer primary key, text)");
    ASSERT_TRUE(db->beginTransaction());
    // On the new table row i gets id i + 1 and one letter repeated 100 times: i = 27 gives id 28
    // and 'b'.
    for (int i = 0; i < rows; ++i) db->executeUpdate("insert into t (text) values (?)", std::string(100, 'a' + i % 26));
    ASSERT_TRUE(db->commit());
  }
};

TEST_F(RobustnessTest, BusyDatabaseGivesUpAfterTheRetryLimit) {
  fill(3);
  auto other = LQDatabase::databaseWithPath(path);
  ASSERT_TRUE(other->open());
  ASSERT_TRUE(other->beginTransaction());
  ASSERT_TRUE(other->executeUpdate("delete from t where id = 1"));

  db->setBusyRetryTimeout(3);
  // Creating the result set succeeds despite the lock; the lock is only met at the first next()
  // below.
  auto rs = db->executeQuery("select count(*) from t");
  LogCapture log;
  EXPECT_FALSE(db->executeUpdate("insert into t (text) values ('x')"));
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_TRUE(log.contains("Database busy (" + path + ")"));
  EXPECT_EQ(log.lines().back(), "Database busy");
  EXPECT_FALSE(db->inUse());

  log.clear();
  ASSERT_TRUE(rs);
  EXPECT_FALSE(rs->next());
  EXPECT_EQ(log.lines().back(), "Database busy");
  // Row 2 still exists, so an empty answer here comes from the lock.
  EXPECT_FALSE(db->stringForQuery("select text from t where id = 2"));

  // Once the other connection is done, both see its change and nothing else.
  ASSERT_TRUE(other->commit());
  // Three rows less the deleted one: the refused insert left nothing behind.
  EXPECT_EQ(db->intForQuery("select count(*) from t"), 2);
  EXPECT_TRUE(db->executeUpdate("insert into t (text) values ('x')"));
  EXPECT_EQ(other->intForQuery("select count(*) from t"), 3);
}

TEST_F(RobustnessTest, FileOfRandomBytesIsLeftAlone) {
  db->close();
  // The fixed seed gives the same bytes on every run.
  std::mt19937 random(7);
  std::string noise(8192, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  writeBytes(path, noise);

  // SQLite reads the header lazily, so opening succeeds and the first statement fails.
  ASSERT_TRUE(db->open());
  LogCapture log;
  db->setLogsErrors(true);
  EXPECT_FALSE(db->goodConnection());
  EXPECT_FALSE(db->executeUpdate("create table t (a)"));
  EXPECT_FALSE(db->beginTransaction());
  EXPECT_FALSE(db->stringForQuery("select versionNo from VersionControl"));
  EXPECT_FALSE(db->tableExists("t"));
  EXPECT_TRUE(log.contains("DB Error: 26 \"file is not a database\""));
  EXPECT_TRUE(db->close());
  EXPECT_EQ(fileBytes(path), noise);
}

TEST_F(RobustnessTest, TruncatedDatabaseFailsWithoutBeingChanged) {
  fill(200);
  db->close();
  std::string whole = fileBytes(path);
  ASSERT_GT(whole.size(), 8192u);
  // 60 bytes end inside SQLite's 100-byte header; the second size keeps the header but cuts within
  // a page, as 24576 bytes would become 12388.
  for (std::size_t size : {std::size_t{60}, whole.size() / 2 + 100}) {
    SCOPED_TRACE(size);
    std::string truncated = whole.substr(0, size);
    writeBytes(path, truncated);
    auto damaged = LQDatabase::databaseWithPath(path);
    ASSERT_TRUE(damaged->open());
    damaged->setLogsErrors(true);
    LogCapture log;
    auto rs = damaged->executeQuery("select text from t order by id");
    int rows = 0;
    while (rs && rs->next()) ++rows;
    // Rows ahead of the cut may still be read, so only the full count is ruled out.
    EXPECT_LT(rows, 200);
    EXPECT_FALSE(damaged->executeUpdate("insert into t (text) values ('x')"));
    EXPECT_FALSE(damaged->executeUpdate("create table u (a)"));
    EXPECT_FALSE(log.lines().empty());
    EXPECT_TRUE(damaged->close());
    EXPECT_EQ(fileBytes(path), truncated);
  }
}
}  // namespace
