// Transactions the database cannot finish: one it ends itself when the disk
// fills up, and two deferred ones in two processes that each hold a read
// lock the other's write waits for.

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/foundation/LogCapture.h"
#include "tests/Classes/LQDB/DatabaseFixture.h"
#include "tests/support/foundation/FileSizeLimit.h"

namespace {
class TransactionFailureTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    run("create table t (id integer primary key, text)");
  }
  int rowCount() {
    auto raw = LQDatabase::databaseWithPath(path);
    EXPECT_TRUE(raw->open());
    return raw->intForQuery("select count(*) from t");
  }
};

// The library rolls the whole transaction back when a write finds the disk
// full; none of the statements after that may run on their own, and the
// commit answers that nothing was kept.
TEST_F(TransactionFailureTest, ATransactionEndedByAFullDiskKeepsNothing) {
  ASSERT_TRUE(db->executeUpdate("insert into t (text) values ('before')"));
  const std::string row(900, 'x');
  LogCapture log;
  int failedAt = -1;
  int ending = SQLITE_OK;
  {
    ScopedFileSizeLimit fullDisk(1 << 20);
    ASSERT_TRUE(db->beginTransaction());
    for (int i = 0; i < 3000 && failedAt < 0; ++i) {
      if (!db->executeUpdate("insert into t (text) values (?)", row)) failedAt = i;
    }
    ASSERT_GE(failedAt, 0) << "the disk never filled up";
    ending = db->lastErrorCode();
    EXPECT_NE(ending, SQLITE_OK);
    EXPECT_EQ(sqlite3_get_autocommit(db->sqliteHandle()), 1) << "the library ended the transaction";
    EXPECT_FALSE(db->inTransaction());

    // The caller's transaction goes on as it thinks: a small file has room
    // for these, yet none may be stored outside the transaction.
    NSErrorPtr error;
    EXPECT_FALSE(db->updateErrorBind("insert into t (text) values (?)", &error, nullptr, "after"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), ending);
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(db->executeUpdate("insert into t (text) values ('after')"));
    EXPECT_FALSE(db->executeQuery("select count(*) from t"));
    EXPECT_FALSE(db->commit());
    EXPECT_EQ(db->lastErrorCode(), ending);
    EXPECT_TRUE(log.contains("nothing of it was committed")) << testing::PrintToString(log.lines());
  }
  EXPECT_FALSE(db->inTransaction());
  EXPECT_EQ(rowCount(), 1);

  // The connection serves the caller's next transaction.
  ASSERT_TRUE(db->beginTransaction());
  ASSERT_TRUE(db->executeUpdate("insert into t (text) values ('next')"));
  ASSERT_TRUE(db->commit());
  EXPECT_EQ(rowCount(), 2);
}

// A rollback after the library's own answers YES and runs nothing.
TEST_F(TransactionFailureTest, RollingBackATransactionTheDiskEndedAnswersYes) {
  {
    ScopedFileSizeLimit fullDisk(1 << 20);
    ASSERT_TRUE(db->beginTransaction());
    bool failed = false;
    for (int i = 0; i < 3000 && !failed; ++i) failed = !db->executeUpdate("insert into t (text) values (?)", std::string(900, 'y'));
    ASSERT_TRUE(failed);
    EXPECT_TRUE(db->rollback());
  }
  EXPECT_TRUE(db->executeUpdate("insert into t (text) values ('later')"));
  EXPECT_EQ(rowCount(), 1);
}

// Waits for a child process to end, for one generous limit; its exit code,
// or -1 when it did not end in time (then it is killed).
int waitForChild(pid_t child, int limitMilliseconds) {
  int descriptor = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  if (descriptor >= 0) {
    pollfd ended{descriptor, POLLIN, 0};
    int ready = poll(&ended, 1, limitMilliseconds);
    close(descriptor);
    if (ready != 1) kill(child, SIGKILL);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Each process: begin a deferred transaction, count, insert, commit. A
// write that finds the other holding the write lock while it holds a read
// lock cannot wait that out: it fails at once, the process rolls back and
// tries again, and both finish.
TEST_F(TransactionFailureTest, TwoProcessesWithDeferredReadThenWriteTransactionsBothFinish) {
  db->close();
  constexpr int kTransactions = 200;
  auto worker = [&](int tag) {
    auto connection = LQDatabase::databaseWithPath(path);
    if (!connection->open()) _exit(255);
    int stored = 0;
    while (stored < kTransactions) {
      if (!connection->beginDeferredTransaction()) continue;
      int count = connection->intForQuery("select count(*) from t");
      if (connection->executeUpdate("insert into t (text) values (?)", std::to_string(tag) + ":" + std::to_string(count)) &&
          connection->commit()) {
        ++stored;
      } else {
        connection->rollback();
      }
    }
    connection->close();
    _exit(stored);
  };
  pid_t children[2];
  for (int tag = 0; tag < 2; ++tag) {
    children[tag] = fork();
    ASSERT_GE(children[tag], 0);
    if (children[tag] == 0) worker(tag);
  }
  int stored = 0;
  for (pid_t child : children) {
    int answer = waitForChild(child, 120000);
    EXPECT_EQ(answer, kTransactions) << "a process did not finish";
    stored += std::max(answer, 0);
  }
  EXPECT_EQ(rowCount(), stored);
}
}  // namespace
