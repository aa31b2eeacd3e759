#include "Classes/LQDB/LQDatabase.h"

#include <algorithm>

#include "Classes/LQDB/LQBusyRetry.h"
#include "Classes/LQDB/LQResultSet.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"

// A statement ready to be bound: either the cache's own, or a new handle
// that belongs to the caller until it is cached or finalized. No handle at
// all when the text held no statement.
struct LQDatabase::Prepared {
  LQStatement* cached = nullptr;
  sqlite3_stmt* handle = nullptr;
};

namespace {

const char* const kSeveralStatements = "more than one statement in the text; none was run";

// Whether the text holds no statement: only white space, semicolons and
// comments as the library reads them, "--" to the end of the line and "/*"
// to "*/" or the end of the text.
bool holdsNoStatement(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    char c = text[at];
    if (c == ';' || c == ' ' || (c >= '\t' && c <= '\r')) {
      ++at;
    } else if (text.substr(at, 2) == "--") {
      at = text.find('\n', at);
    } else if (text.substr(at, 2) == "/*") {
      at = text.find("*/", at + 2);
      if (at != std::string_view::npos) at += 2;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::shared_ptr<LQDatabase> LQDatabase::databaseWithPath(std::optional<std::string> path) {
  return std::make_shared<LQDatabase>(std::move(path));
}

LQDatabase::LQDatabase(std::optional<std::string> path) : databasePath_(std::move(path)) {}

LQDatabase::~LQDatabase() {
  // A database that stays busy past the retry limit must still not leak its
  // handle: the library closes it once its last statement is gone.
  if (!close() && db_) sqlite3_close_v2(db_);
}

std::string LQDatabase::sqliteLibVersion() { return sqlite3_libversion(); }

bool LQDatabase::isThreadSafe() { return sqlite3_threadsafe() != 0; }

bool LQDatabase::open() {
  if (db_) return true;
  return openWithFlags(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool LQDatabase::openWithFlags(int flags) {
  const char* path = databasePath_ ? databasePath_->c_str() : ":memory:";
  sqlite3* handle = nullptr;
  int result = sqlite3_open_v2(path, &handle, flags, nullptr);
  if (result != SQLITE_OK) {
    NSLog("error opening!: %d", result);
    // The library hands out a handle even when opening fails; it only needs closing.
    sqlite3_close(handle);
    return false;
  }
  db_ = handle;
  sqlite3_busy_handler(db_, &LQDatabase::busyHandler, this);
  return true;
}

int LQDatabase::busyHandler(void* database, int) {
  static_cast<LQDatabase*>(database)->busyHandlerAsked_ = true;
  // No waiting inside the library: the layer waits, with its own retry limit.
  return 0;
}

bool LQDatabase::busyAnswerCanBeWaitedOut(int result) {
  bool asked = busyHandlerAsked_;
  busyHandlerAsked_ = false;
  return result != SQLITE_BUSY || asked;
}

void LQDatabase::stepDidFail(int result, bool libraryWasInTransaction) {
  if (!inTransaction_ || !libraryWasInTransaction || libraryInTransaction()) return;
  inTransaction_ = false;
  transactionLost_ = true;
  transactionEndingError_.emplace(result, sqlite3_errmsg(db_));
  NSLog("The database ended the transaction (%d: %s); its later statements are not run", result,
        transactionEndingError_->second);
}

bool LQDatabase::statementMayRunAfterTransactionEnded(std::string_view sql, NSErrorPtr* error) {
  if (!transactionLost_) {
    transactionEndingError_.reset();
    return true;
  }
  // Run outside the transaction, each would be stored on its own, and the
  // caller's commit could only answer for part of what it meant.
  auto [code, message] = transactionEndingError_.value_or(std::pair{SQLITE_ABORT, std::string("transaction ended")});
  NSLog("Error: the transaction ended with the database's error (%d: %s); not run: %@", code, message, sql);
  if (error) *error = NSError::errorWithDomain(message, code);
  return false;
}

bool LQDatabase::close() {
  clearCachedStatements();
  closeOpenResultSets();
  if (!db_) return true;

  LQBusyRetry busy(busyRetryTimeout_);
  int result;
  while (isBusyAnswer(result = sqlite3_close(db_))) {
    if (busy.exhausted()) {
      NSLog("%s:%d", __func__, __LINE__);
      NSLog("Database busy, unable to close");
      return false;
    }
    busy.pause();
    if (busy.retries() == 1) {
      while (sqlite3_stmt* leaked = sqlite3_next_stmt(db_, nullptr)) {
        NSLog("Closing leaked statement");
        sqlite3_finalize(leaked);
      }
    }
  }
  if (result != SQLITE_OK) NSLog("error closing!: %d", result);
  db_ = nullptr;
  return true;
}

bool LQDatabase::goodConnection() {
  if (!db_) return false;
  auto rs = executeQuery("select name from sqlite_master where type='table'");
  if (!rs) return false;
  rs->close();
  return true;
}

bool LQDatabase::databaseExists() const {
  if (db_) return true;
  NSLog("The LQDatabase %@ is not open.", this);
  return false;
}

void LQDatabase::warnInUse() const { NSLog("The LQDatabase %@ is currently in use.", this); }

std::string LQDatabase::lastErrorMessage() const {
  if (transactionEndingError_) return transactionEndingError_->second;
  return db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(SQLITE_MISUSE);
}

int LQDatabase::lastErrorCode() const {
  if (transactionEndingError_) return transactionEndingError_->first;
  return db_ ? sqlite3_errcode(db_) : SQLITE_MISUSE;
}

bool LQDatabase::hadError() const {
  int code = lastErrorCode();
  return code > SQLITE_OK && code < SQLITE_ROW;
}

long long LQDatabase::lastInsertRowId() {
  if (inUse_) {
    warnInUse();
    return 0;
  }
  if (!db_) return 0;
  inUse_ = true;
  long long rowId = sqlite3_last_insert_rowid(db_);
  inUse_ = false;
  return rowId;
}

int LQDatabase::changes() {
  if (inUse_) {
    warnInUse();
    return 0;
  }
  if (!db_) return 0;
  inUse_ = true;
  int count = sqlite3_changes(db_);
  inUse_ = false;
  return count;
}

std::string LQDatabase::pathDescription() const { return databasePath_ ? *databasePath_ : "(null)"; }

std::optional<LQDatabase::Prepared> LQDatabase::prepare(std::string_view sql, NSErrorPtr* error, const char* operation,
                                                        const char* kind) {
  if (shouldCacheStatements_) {
    LQStatement* cached = lastCachedStatement_;
    // Statements are usually run again and again: the last one found is
    // checked before the text is hashed.
    if (!cached || cached->query() != sql) {
      auto found = cachedStatements_->find(sql);
      cached = found == cachedStatements_->end() ? nullptr : found->second.get();
      if (cached) lastCachedStatement_ = cached;
    }
    // A statement still being stepped by an open result set is not handed out
    // again: rebinding it would change that result set's rows under it.
    if (cached && cached->statement() && !cached->isHeldByResultSet()) return Prepared{cached, cached->statement()};
  }

  sqlite3_stmt* handle = nullptr;
  const char* rest = nullptr;
  LQBusyRetry busy(busyRetryTimeout_);
  int result;
  while (isBusyAnswer(result = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &handle, &rest))) {
    sqlite3_finalize(handle);
    handle = nullptr;
    if (!busyAnswerCanBeWaitedOut(result) || busy.exhausted()) {
      logDatabaseBusy(operation, __LINE__, pathDescription());
      inUse_ = false;
      return std::nullopt;
    }
    busy.pause();
  }
  // The library prepares the first statement only; the ones after it would
  // be dropped without a word while the call answered as if all had run.
  if (result == SQLITE_OK && !holdsNoStatement(sql.substr(static_cast<std::size_t>(rest - sql.data())))) {
    NSLog("Error: %@ (%@) (%s)", kSeveralStatements, sql, kind);
    if (error) *error = NSError::errorWithDomain(kSeveralStatements, SQLITE_MISUSE);
    sqlite3_finalize(handle);
    inUse_ = false;
    return std::nullopt;
  }
  if (result != SQLITE_OK) {
    if (logsErrors_) {
      NSLog("DB Error: %d \"%@\"", lastErrorCode(), lastErrorMessage());
      NSLog("DB Query: %@", sql);
    }
    if (error) *error = NSError::errorWithDomain(lastErrorMessage(), result);
    sqlite3_finalize(handle);
    inUse_ = false;
    return std::nullopt;
  }
  return Prepared{nullptr, handle};
}

bool LQDatabase::bindAll(sqlite3_stmt* statement, const NSArray* array, std::span<const LQValue> list) const {
  int count = sqlite3_bind_parameter_count(statement);
  std::size_t supplied = array ? array->count() : list.size();
  for (int index = 1; index <= count; ++index) {
    if (static_cast<std::size_t>(index) > supplied) return false;
    if (array) {
      bindOne(statement, index, LQValue(array->objectAtIndex(index - 1)));
    } else if (traceExecution_) {
      bindOne(statement, index, list[index - 1]);
    } else {
      list[index - 1].bindTo(statement, index);
    }
  }
  return true;
}

void LQDatabase::bindOne(sqlite3_stmt* statement, int index, const LQValue& value) const {
  if (traceExecution_) NSLog("obj: %@", value.description());
  value.bindTo(statement, index);
}

// Gives up a statement that will not run: a cached one stays cached, only
// rewound and without its values; a new one is finalized.
bool LQDatabase::cacheWantsStatement(std::string_view sql) const {
  if (!shouldCacheStatements_) return false;
  auto cached = cachedStatementForQuery(sql);
  return !cached || !cached->statement();
}

void LQDatabase::discard(Prepared& prepared) {
  if (prepared.cached) {
    sqlite3_reset(prepared.handle);
    sqlite3_clear_bindings(prepared.handle);
  } else {
    sqlite3_finalize(prepared.handle);
  }
  prepared = {};
  inUse_ = false;
}

std::shared_ptr<LQResultSet> LQDatabase::executeQueryWithArgumentsInArrayOrVAList(std::string_view sql,
                                                                                   const NSArray* array,
                                                                                   std::span<const LQValue> list) {
  if (!databaseExists()) return nullptr;
  if (inUse_) {
    warnInUse();
    return nullptr;
  }
  if (!transactionAllowsStatement(sql, nullptr)) return nullptr;
  inUse_ = true;
  if (traceExecution_) NSLog("%@ executeQuery: %@", this, sql);

  std::optional<Prepared> prepared = prepare(sql, nullptr, __func__, "executeQuery");
  if (!prepared) return nullptr;
  if (prepared->handle && !bindAll(prepared->handle, array, list)) {
    NSLog("Error: the bind count is not correct for the # of variables (executeQuery)");
    discard(*prepared);
    return nullptr;
  }

  std::shared_ptr<LQStatement> statement = prepared->cached ? prepared->cached->self<LQStatement>() : nullptr;
  if (!statement) {
    // A text with no statement in it answers a result set without rows; it
    // is not cached, since there is nothing to reuse.
    statement = std::make_shared<LQStatement>(prepared->handle);
    if (prepared->handle && cacheWantsStatement(sql)) setCachedStatementForQuery(statement, sql);
    else statement->setQuery(std::string(sql));
  }
  statement->setUseCount(statement->useCount() + 1);
  auto rs = LQResultSet::resultSetReusingClosedOneOfStatement(std::move(statement), this);
  openResultSets_.push_back(rs.get());
  inUse_ = false;
  return rs;
}

bool LQDatabase::executeUpdateErrorWithArgumentsInArrayOrVAList(std::string_view sql, NSErrorPtr* error,
                                                                const NSArray* array,
                                                                std::span<const LQValue> list) {
  if (!databaseExists()) return false;
  if (inUse_) {
    warnInUse();
    return false;
  }
  if (!transactionAllowsStatement(sql, error)) return false;
  inUse_ = true;
  if (traceExecution_) NSLog("%@ executeUpdate: %@", this, sql);

  std::optional<Prepared> prepared = prepare(sql, error, __func__, "executeUpdate");
  if (!prepared) return false;
  if (!prepared->handle) {
    // Nothing to run: the text held no statement, so nothing changes.
    inUse_ = false;
    return true;
  }
  if (!bindAll(prepared->handle, array, list)) {
    NSLog("Error: the bind count is not correct for the # of variables (%@) (executeUpdate)", sql);
    discard(*prepared);
    return false;
  }

  const bool wasInTransaction = libraryInTransaction();
  LQBusyRetry busy(busyRetryTimeout_);
  int result;
  while (isBusyAnswer(result = sqlite3_step(prepared->handle))) {
    if (result == SQLITE_LOCKED) {
      int reset = sqlite3_reset(prepared->handle);
      if (reset != SQLITE_LOCKED) NSLog("Unexpected result from sqlite3_reset (%d) eu", reset);
    }
    if (!busyAnswerCanBeWaitedOut(result) || busy.exhausted()) {
      logDatabaseBusy(__func__, __LINE__, pathDescription());
      break;
    }
    busy.pause();
  }
  if (result != SQLITE_DONE && result != SQLITE_ROW) stepDidFail(result, wasInTransaction);

  if (result == SQLITE_ERROR || result == SQLITE_MISUSE) {
    NSLog("Error calling sqlite3_step (%d: %s) %@", result, lastErrorMessage(),
          result == SQLITE_ERROR ? "SQLITE_ERROR" : "SQLITE_MISUSE");
    NSLog("DB Query: %@", sql);
  } else if (result != SQLITE_DONE && result != SQLITE_ROW && !isBusyAnswer(result)) {
    NSLog("Unknown error calling sqlite3_step (%d: %s) eu", result, lastErrorMessage());
    NSLog("DB Query: %@", sql);
  }

  if (!prepared->cached && cacheWantsStatement(sql)) {
    auto statement = std::make_shared<LQStatement>(prepared->handle);
    setCachedStatementForQuery(statement, sql);
    prepared->cached = statement.get();
  }
  int closing;
  if (prepared->cached) {
    prepared->cached->setUseCount(prepared->cached->useCount() + 1);
    closing = sqlite3_reset(prepared->handle);
  } else {
    closing = sqlite3_finalize(prepared->handle);
  }
  inUse_ = false;
  return closing == SQLITE_OK;
}

bool LQDatabase::beginTransaction() {
  transactionLost_ = false;
  bool began = executeUpdate("BEGIN EXCLUSIVE TRANSACTION;");
  if (began) inTransaction_ = true;
  return began;
}

bool LQDatabase::beginDeferredTransaction() {
  transactionLost_ = false;
  bool began = executeUpdate("BEGIN DEFERRED TRANSACTION;");
  if (began) inTransaction_ = true;
  return began;
}

bool LQDatabase::commit() {
  if (transactionLost_) {
    transactionLost_ = false;
    NSLog("Error: the database ended the transaction (%d: %s); nothing of it was committed", lastErrorCode(),
          lastErrorMessage());
    return false;
  }
  bool committed = executeUpdate("COMMIT TRANSACTION;");
  if (committed) inTransaction_ = false;
  // A commit that failed so that the library ended the transaction has
  // told the caller so.
  transactionLost_ = false;
  return committed;
}

bool LQDatabase::rollback() {
  if (transactionLost_) {
    // The library has rolled it back already.
    transactionLost_ = false;
    return true;
  }
  bool rolledBack = executeUpdate("ROLLBACK TRANSACTION;");
  if (rolledBack) inTransaction_ = false;
  return rolledBack;
}

void LQDatabase::setShouldCacheStatements(bool cache) {
  lastCachedStatement_ = nullptr;
  shouldCacheStatements_ = cache;
  if (cache && !cachedStatements_) cachedStatements_ = std::make_unique<StatementCache>();
  if (!cache) cachedStatements_.reset();
}

std::shared_ptr<LQStatement> LQDatabase::cachedStatementForQuery(std::string_view sql) const {
  if (!cachedStatements_) return nullptr;
  auto found = cachedStatements_->find(sql);
  return found == cachedStatements_->end() ? nullptr : found->second;
}

void LQDatabase::setCachedStatementForQuery(const std::shared_ptr<LQStatement>& statement, std::string_view sql) {
  if (!statement) return;
  if (!cachedStatements_) cachedStatements_ = std::make_unique<StatementCache>();
  lastCachedStatement_ = nullptr;
  statement->setQuery(std::string(sql));
  (*cachedStatements_)[std::string(sql)] = statement;
}

void LQDatabase::clearCachedStatements() {
  lastCachedStatement_ = nullptr;
  if (!cachedStatements_) return;
  for (auto& [sql, statement] : *cachedStatements_) statement->close();
  cachedStatements_->clear();
}

std::shared_ptr<NSDictionary> LQDatabase::cachedStatements() const {
  if (!cachedStatements_) return nullptr;
  auto snapshot = NSMutableDictionary::dictionaryWithCapacity(cachedStatements_->size());
  for (const auto& [sql, statement] : *cachedStatements_) snapshot->setObjectForKey(statement, sql);
  return snapshot;
}

void LQDatabase::setCachedStatements(const NSDictionary* statements) {
  lastCachedStatement_ = nullptr;
  if (!statements) {
    cachedStatements_.reset();
    return;
  }
  auto cache = std::make_unique<StatementCache>();
  for (const auto& entry : *statements) {
    if (auto statement = as<LQStatement>(entry.value)) (*cache)[entry.key->description()] = statement;
  }
  cachedStatements_ = std::move(cache);
}

void LQDatabase::closeOpenResultSets() {
  // Closing a result set unregisters it, so work on a copy.
  std::vector<LQResultSet*> open = openResultSets_;
  for (LQResultSet* rs : open) rs->close();
}

void LQDatabase::resultSetDidClose(LQResultSet* resultSet) { std::erase(openResultSets_, resultSet); }
