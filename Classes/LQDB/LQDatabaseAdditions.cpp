// One-value queries, schema queries and the syntax check of a connection.

#include <unistd.h>

#include "Classes/LQDB/LQBusyRetry.h"
#include "Classes/LQDB/LQDatabase.h"
#include "Classes/LQDB/LQResultSet.h"
#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"

namespace {
// Reads column 0 of the first row with the getter, or answers the empty
// value; the result set is closed either way.
template <class Getter, class Value = std::invoke_result_t<Getter, LQResultSet&>>
Value firstColumnOfFirstRow(const std::shared_ptr<LQResultSet>& rs, Getter getter) {
  // A `next` that finds no row has already closed the result set, so this way out needs no
  // `close`. `Value{}` is none for the string, 0 for the numbers, NO for the bool and a null
  // pointer for data and dates.
  if (!rs || !rs->next()) return Value{};
  // The value is taken before `close`, which resets the statement and lets go of the row. The
  // getters answer values of their own, not pointers into the row, so the result stays good
  // afterwards.
  Value value = getter(*rs);
  rs->close();
  return value;
}
}  // namespace

std::optional<std::string> LQDatabase::stringOfFirstRow(const std::shared_ptr<LQResultSet>& rs) {
  return firstColumnOfFirstRow(rs, [](LQResultSet& row) { return row.stringForColumnIndex(0); });
}

int LQDatabase::intOfFirstRow(const std::shared_ptr<LQResultSet>& rs) {
  return firstColumnOfFirstRow(rs, [](LQResultSet& row) { return row.intForColumnIndex(0); });
}

long long LQDatabase::longOfFirstRow(const std::shared_ptr<LQResultSet>& rs) {
  return firstColumnOfFirstRow(rs, [](LQResultSet& row) { return row.longForColumnIndex(0); });
}

bool LQDatabase::boolOfFirstRow(const std::shared_ptr<LQResultSet>& rs) {
  return firstColumnOfFirstRow(rs, [](LQResultSet& row) { return row.boolForColumnIndex(0); });
}

double LQDatabase::doubleOfFirstRow(const std::shared_ptr<LQResultSet>& rs) {
  return firstColumnOfFirstRow(rs, [](LQResultSet& row) { return row.doubleForColumnIndex(0); });
}

std::shared_ptr<NSData> LQDatabase::dataOfFirstRow(const std::shared_ptr<LQResultSet>& rs) {
  return firstColumnOfFirstRow(rs, [](LQResultSet& row) { return row.dataForColumnIndex(0); });
}

std::shared_ptr<NSDate> LQDatabase::dateOfFirstRow(const std::shared_ptr<LQResultSet>& rs) {
  return firstColumnOfFirstRow(rs, [](LQResultSet& row) { return row.dateForColumnIndex(0); });
}

bool LQDatabase::tableExists(std::string_view tableName) {
  auto rs = executeQuery("select [sql] from sqlite_master where [type] = 'table' and lower(name) = ?",
                         unicodeLowercased(tableName));
  if (!rs) return false;
  // One step is enough to know. `close` then ends the read at once instead of leaving it to the
  // release of the result set.
  bool found = rs->next();
  rs->close();
  return found;
}

std::shared_ptr<LQResultSet> LQDatabase::getSchema() {
  // Within one table the descending type order lists triggers, then the table, then its indexes,
  // since "trigger" sorts after "table" and "table" after "index".
  return executeQuery(
      "SELECT type, name, tbl_name, rootpage, sql FROM (SELECT * FROM sqlite_master UNION ALL SELECT * FROM "
      "sqlite_temp_master) WHERE type != 'meta' AND name NOT LIKE 'sqlite_%' ORDER BY tbl_name, type DESC, name");
}

std::shared_ptr<LQResultSet> LQDatabase::getTableSchema(std::string_view tableName) {
  // Quoted, a name is only ever a name: one that closes the parenthesis and
  // comments out the rest cannot read another table's schema.
  std::string quoted = "\"";
  for (char c : tableName) {
    // A quote inside a quoted identifier is written twice: the name a"b is sent as "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return executeQuery("PRAGMA table_info(" + quoted + "\")");
}

bool LQDatabase::columnExistsColumnName(std::string_view tableName, std::string_view columnName) {
  std::string column = unicodeLowercased(columnName);
  auto rs = getTableSchema(unicodeLowercased(tableName));
  if (!rs) return false;
  bool found = false;
  // `found` is tested first, so no further row is read after a match. In that case the result set
  // is still open and the `close` below is needed; after the last row `next` has closed it and a
  // second `close` does nothing.
  while (!found && rs->next()) {
    auto name = rs->stringForColumn("name");
    found = name && unicodeLowercased(*name) == column;
  }
  rs->close();
  return found;
}

bool LQDatabase::validateSQLError(std::string_view sql, NSErrorPtr* error) {
  inUse_ = true;
  sqlite3_stmt* handle = nullptr;
  LQBusyRetry busy(busyRetryTimeout_);
  int result;
  // Waits for as long as the database stays busy; past the retry limit each
  // busy answer is logged.
  while (isBusyAnswer(result = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &handle, nullptr))) {
    sqlite3_finalize(handle);
    handle = nullptr;
    // Leaving here keeps the busy code in `result`, so the text is answered as not valid and the
    // out-error is filled.
    if (!busyAnswerCanBeWaitedOut(result)) break;
    if (busy.exhausted()) logDatabaseBusy(__func__, __LINE__, pathDescription());
    busy.pause();
  }
  // Blank text or a lone comment also prepares with SQLITE_OK, only without a handle, so it counts
  // as valid. Finalizing the null handle below is a no-op.
  bool valid = result == SQLITE_OK;
  if (!valid && error) {
    *error = NSError::errorWithDomain(NSCocoaErrorDomain, lastErrorCode(),
                                      NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr(lastErrorMessage())}}));
  }
  inUse_ = false;
  sqlite3_finalize(handle);
  return valid;
}
