#pragma once
// One connection to an SQLite database: opening and closing, statements that
// change data (updates, answering success) and statements that read it
// (queries, answering a result set), transactions, a statement cache keyed by
// the SQL text, and waiting out a busy or locked database. Failures are
// answered by return values and log lines, never by exceptions.
//
// No locks and no thread of its own: one thread uses a connection at a time.

#include <sqlite3.h>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Classes/LQDB/LQStatement.h"
#include "Classes/LQDB/LQValue.h"
#include "platform/foundation/FormatArg.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"

class LQResultSet;

class LQDatabase : public NSObject {
 public:
  // A connection to the file at the path, or to an in-memory database
  // without one; not open yet.
  static std::shared_ptr<LQDatabase> databaseWithPath(std::optional<std::string> path);
  explicit LQDatabase(std::optional<std::string> path);
  ~LQDatabase() override;

  NS_DECLARE_CLASS(LQDatabase)

  static std::string sqliteLibVersion();
  static bool isThreadSafe();

  // Opening and closing.
  bool open();
  // Opens with the library's flags; only for a closed connection.
  bool openWithFlags(int flags);
  // Finalizes cached statements, closes open result sets and the connection.
  // NO only when the database stayed busy past the retry limit.
  bool close();
  bool goodConnection();
  // YES when open; otherwise logs "The LQDatabase %@ is not open.".
  bool databaseExists() const;
  void warnInUse() const;
  bool rekey(const id& key) { return false; }
  bool setKey(const id& key) { return false; }

  const std::optional<std::string>& databasePath() const { return databasePath_; }
  sqlite3* sqliteHandle() const { return db_; }

  // State and errors.
  std::string lastErrorMessage() const;
  int lastErrorCode() const;
  bool hadError() const;
  long long lastInsertRowId();
  int changes();

  // Called by the statements' step loops. Whether a busy or locked answer
  // may end by waiting: not when the library answered busy without asking
  // to wait, as it does for a write in a transaction that holds a read lock
  // while another connection waits for that lock to go (only a rollback
  // resolves it).
  bool busyAnswerCanBeWaitedOut(int result);
  // Called after a step failed, with whether the library was in a
  // transaction before it: when the step ended the caller's transaction (the
  // library rolls back on a full disk, for one), the connection knows it is
  // no longer in one, and refuses the transaction's later statements until
  // `commit` (which answers NO) or `rollback`.
  void stepDidFail(int result, bool libraryWasInTransaction);
  // Whether the library holds open a transaction the caller began.
  bool libraryInTransaction() const { return inTransaction_ && db_ && !sqlite3_get_autocommit(db_); }

  bool inUse() const { return inUse_ || inTransaction_; }
  void setInUse(bool inUse) { inUse_ = inUse; }
  bool inTransaction() const { return inTransaction_; }
  void setInTransaction(bool inTransaction) { inTransaction_ = inTransaction; }
  bool logsErrors() const { return logsErrors_; }
  void setLogsErrors(bool logs) { logsErrors_ = logs; }
  // Kept and answered; nothing acts on it.
  bool crashOnErrors() const { return crashOnErrors_; }
  void setCrashOnErrors(bool crash) { crashOnErrors_ = crash; }
  int busyRetryTimeout() const { return busyRetryTimeout_; }
  void setBusyRetryTimeout(int retries) { busyRetryTimeout_ = retries; }
  bool checkedOut() const { return checkedOut_; }
  void setCheckedOut(bool checkedOut) { checkedOut_ = checkedOut; }
  bool traceExecution() const { return traceExecution_; }
  void setTraceExecution(bool trace) { traceExecution_ = trace; }

  // Queries: a result set before its first row, or none on an error or when
  // the text holds more than one statement. The values after the SQL text
  // fill its "?" parameters in order. Text with no statement in it (blank, a
  // comment, ";") answers a result set without rows.
  template <class... Values>
  std::shared_ptr<LQResultSet> executeQuery(std::string_view sql, const Values&... values) {
    const std::array<LQValue, sizeof...(Values)> list{LQValue(values)...};
    return executeQueryWithArgumentsInArrayOrVAList(sql, nullptr, list);
  }
  std::shared_ptr<LQResultSet> executeQueryWithArgumentsInArray(std::string_view sql, const NSArray& arguments) {
    return executeQueryWithArgumentsInArrayOrVAList(sql, &arguments, {});
  }
  // The format's conversions (%@, %d, %s, ...) become "?" parameters bound to
  // the values that follow it.
  template <class... Values>
  std::shared_ptr<LQResultSet> executeQueryWithFormat(std::string_view format, const Values&... values) {
    return executeQueryWithFormatList(format, formatList(values...));
  }
  std::shared_ptr<LQResultSet> executeQueryWithArgumentsInArrayOrVAList(std::string_view sql, const NSArray* array,
                                                                        std::span<const LQValue> list);

  // Updates: YES when the statement ran. Text with no statement in it runs
  // nothing and answers YES; text with more than one runs nothing and answers
  // NO.
  template <class... Values>
  bool executeUpdate(std::string_view sql, const Values&... values) {
    const std::array<LQValue, sizeof...(Values)> list{LQValue(values)...};
    return executeUpdateErrorWithArgumentsInArrayOrVAList(sql, nullptr, nullptr, list);
  }
  bool executeUpdateWithArgumentsInArray(std::string_view sql, const NSArray& arguments) {
    return executeUpdateErrorWithArgumentsInArrayOrVAList(sql, nullptr, &arguments, {});
  }
  template <class... Values>
  bool executeUpdateWithFormat(std::string_view format, const Values&... values) {
    return executeUpdateWithFormatList(format, formatList(values...));
  }
  // The `bind` value itself is not bound; the values after it are.
  template <class... Values>
  bool updateErrorBind(std::string_view sql, NSErrorPtr* error, const LQValue& bind, const Values&... values) {
    const std::array<LQValue, sizeof...(Values)> list{LQValue(values)...};
    return executeUpdateErrorWithArgumentsInArrayOrVAList(sql, error, nullptr, list);
  }
  bool executeUpdateErrorWithArgumentsInArrayOrVAList(std::string_view sql, NSErrorPtr* error, const NSArray* array,
                                                      std::span<const LQValue> list);

  // Transactions; each changes `inTransaction` only when its statement ran.
  // After the library ended a transaction itself, `commit` answers NO with
  // that error and `rollback` YES, each without running anything.
  bool beginTransaction();
  bool beginDeferredTransaction();
  bool commit();
  bool rollback();

  // Statement cache.
  bool shouldCacheStatements() const { return shouldCacheStatements_; }
  void setShouldCacheStatements(bool cache);
  std::shared_ptr<LQStatement> cachedStatementForQuery(std::string_view sql) const;
  void setCachedStatementForQuery(const std::shared_ptr<LQStatement>& statement, std::string_view sql);
  void clearCachedStatements();
  // A snapshot of the cache (SQL text to statement); none while caching is off.
  std::shared_ptr<NSDictionary> cachedStatements() const;
  void setCachedStatements(const NSDictionary* statements);

  // Result sets made by this connection and not yet closed.
  void closeOpenResultSets();
  void resultSetDidClose(LQResultSet* resultSet);
  std::size_t openResultSetCount() const { return openResultSets_.size(); }

  static int bindObjectToColumnInStatement(const LQValue& value, int index, sqlite3_stmt* statement) {
    return value.bindTo(statement, index);
  }

  // The values a format's conversions take, and the SQL text and bound values
  // it translates into.
  using FormatList = std::span<const FormatArg>;
  class ExtractedArguments;
  static void extractSQL(std::string_view format, FormatList argumentsList, std::string& intoString,
                         ExtractedArguments& arguments);

  // One-value queries: column 0 of the first row, or the empty value when
  // there is no row or the query fails.
  template <class... Values>
  std::optional<std::string> stringForQuery(std::string_view sql, const Values&... values) {
    return stringOfFirstRow(executeQuery(sql, values...));
  }
  template <class... Values>
  int intForQuery(std::string_view sql, const Values&... values) {
    return intOfFirstRow(executeQuery(sql, values...));
  }
  template <class... Values>
  long long longForQuery(std::string_view sql, const Values&... values) {
    return longOfFirstRow(executeQuery(sql, values...));
  }
  template <class... Values>
  bool boolForQuery(std::string_view sql, const Values&... values) {
    return boolOfFirstRow(executeQuery(sql, values...));
  }
  template <class... Values>
  double doubleForQuery(std::string_view sql, const Values&... values) {
    return doubleOfFirstRow(executeQuery(sql, values...));
  }
  template <class... Values>
  std::shared_ptr<NSData> dataForQuery(std::string_view sql, const Values&... values) {
    return dataOfFirstRow(executeQuery(sql, values...));
  }
  template <class... Values>
  std::shared_ptr<NSDate> dateForQuery(std::string_view sql, const Values&... values) {
    return dateOfFirstRow(executeQuery(sql, values...));
  }

  // Schema queries; table names match in any letter case.
  bool tableExists(std::string_view tableName);
  std::shared_ptr<LQResultSet> getSchema();
  // The name is quoted as an identifier, whatever characters it holds.
  std::shared_ptr<LQResultSet> getTableSchema(std::string_view tableName);
  bool columnExistsColumnName(std::string_view tableName, std::string_view columnName);
  // YES when the text prepares; the statement is not run.
  bool validateSQLError(std::string_view sql, NSErrorPtr* error);

 private:
  struct Prepared;
  template <class... Values>
  static std::vector<FormatArg> formatList(const Values&... values) {
    return {FormatArg(values)...};
  }
  std::shared_ptr<LQResultSet> executeQueryWithFormatList(std::string_view format, FormatList values);
  bool executeUpdateWithFormatList(std::string_view format, FormatList values);

  // The statement for the SQL text, cached or newly prepared; none (with
  // `inUse` cleared) when preparing failed, or when another statement follows
  // the first: only one would run. A text with no statement in it (blank,
  // only a comment or ";") prepares to no handle. `kind` names the statement
  // family in the log.
  std::optional<Prepared> prepare(std::string_view sql, NSErrorPtr* error, const char* operation, const char* kind);
  // Binds the values; false when fewer values came than the statement has
  // parameters.
  bool bindAll(sqlite3_stmt* statement, const NSArray* array, std::span<const LQValue> list) const;
  void bindOne(sqlite3_stmt* statement, int index, const LQValue& value) const;
  void discard(Prepared& prepared);
  // Whether a newly prepared statement for the text should go into the cache.
  bool cacheWantsStatement(std::string_view sql) const;
  std::string pathDescription() const;
  // Whether the statement may run: not while the caller's transaction is
  // lost; logs and fills the out-error when it may not.
  bool transactionAllowsStatement(std::string_view sql, NSErrorPtr* error) {
    // Every statement passes here: the common answer costs no call.
    if (!transactionLost_ && !transactionEndingError_) [[likely]]
      return true;
    return statementMayRunAfterTransactionEnded(sql, error);
  }
  bool statementMayRunAfterTransactionEnded(std::string_view sql, NSErrorPtr* error);
  static int busyHandler(void* database, int count);

  static std::optional<std::string> stringOfFirstRow(const std::shared_ptr<LQResultSet>& rs);
  static int intOfFirstRow(const std::shared_ptr<LQResultSet>& rs);
  static long long longOfFirstRow(const std::shared_ptr<LQResultSet>& rs);
  static bool boolOfFirstRow(const std::shared_ptr<LQResultSet>& rs);
  static double doubleOfFirstRow(const std::shared_ptr<LQResultSet>& rs);
  static std::shared_ptr<NSData> dataOfFirstRow(const std::shared_ptr<LQResultSet>& rs);
  static std::shared_ptr<NSDate> dateOfFirstRow(const std::shared_ptr<LQResultSet>& rs);

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using StatementCache = std::unordered_map<std::string, std::shared_ptr<LQStatement>, TextHash, std::equal_to<>>;

  sqlite3* db_ = nullptr;
  std::optional<std::string> databasePath_;
  bool logsErrors_ = false;
  bool crashOnErrors_ = false;
  bool inUse_ = false;
  bool inTransaction_ = false;
  bool traceExecution_ = false;
  bool checkedOut_ = false;
  int busyRetryTimeout_ = 0;
  bool shouldCacheStatements_ = false;
  std::unique_ptr<StatementCache> cachedStatements_;
  // The statement the cache handed out last; cleared whenever the cache changes.
  LQStatement* lastCachedStatement_ = nullptr;
  std::vector<LQResultSet*> openResultSets_;
  // The library asked whether to wait since the last busy answer was judged.
  bool busyHandlerAsked_ = false;
  // The library ended the caller's transaction: its later statements fail.
  bool transactionLost_ = false;
  // The error that ended it, answered as the last error until another
  // statement runs.
  std::optional<std::pair<int, std::string>> transactionEndingError_;
};

// What a format translates into: the bound values, with the text some of
// them were made from.
class LQDatabase::ExtractedArguments {
 public:
  void addObject(const NSObject* object) { values_.emplace_back(object); }
  void addInteger(long long value) { values_.emplace_back(value); }
  void addUnsigned(unsigned long long value) { values_.emplace_back(value); }
  void addReal(double value) { values_.emplace_back(value); }
  void addText(std::string text);
  const std::vector<LQValue>& values() const { return values_; }

 private:
  std::vector<std::unique_ptr<std::string>> texts_;
  std::vector<LQValue> values_;
};
