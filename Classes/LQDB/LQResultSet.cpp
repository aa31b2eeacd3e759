/*
 * Steps through the rows of a prepared statement and reads their columns by position or by name. A
 * result set is attached to a statement and its connection, moves on with `next`, and lets go of
 * both in `close`, which also runs after the last row, after a failed step and on destruction.
 * Column getters go through one check that turns a missing statement or a position outside the row
 * into NULL. Names are looked up in a map shared with the statement, loaded at the first lookup. A
 * closed result set may be kept by a cached statement and attached again for its next run.
 */
#include "Classes/LQDB/LQResultSet.h"

#include <cstdint>
#include <cstring>

#include "Classes/LQDB/LQBusyRetry.h"
#include "Classes/LQDB/LQDatabase.h"
#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {
// Every text read passes here: eight bytes are checked at a time.
bool isASCII(std::string_view text) {
  // The top bit of each of the eight bytes; it is set just in bytes of 0x80 and above, which ASCII
  // does not use.
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word;
    // Copied rather than read through a cast pointer, since the text may start at any address.
    std::memcpy(&word, text.data() + at, sizeof word);
    if (word & kHighBits) return false;
  }
  // The rest, fewer than eight bytes: a text of 11 bytes is one word and three single bytes.
  for (; at < text.size(); ++at) {
    if (static_cast<unsigned char>(text[at]) >= 0x80) return false;
  }
  return true;
}

// Whether the name equals the lower-cased name, ASCII letters' case aside.
bool equalsIgnoringASCIICase(std::string_view lowercasedName, std::string_view name) {
  // Only `name` is folded below; the other side must already be in lower case, or its capitals
  // would match nothing.
  if (lowercasedName.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowercasedName[i]) return false;
  }
  return true;
}

// Text columns may hold any bytes; strings keep valid UTF-8 only.
std::string validText(const unsigned char* text, int length) {
  // The length comes from the library, so a zero byte inside the text does not cut it short.
  std::string_view bytes(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
  if (isASCII(bytes) || isValidUtf8(bytes)) return std::string(bytes);
  NSMutableString string;
  string.appendUTF8Bytes(bytes.data(), bytes.size());
  return string.str();
}

std::shared_ptr<NSString> stringFromText(const unsigned char* text, int length) {
  return std::make_shared<NSString>(validText(text, length));
}
}  // namespace

std::shared_ptr<LQResultSet> LQResultSet::resultSetWithStatementUsingParentDatabase(
    std::shared_ptr<LQStatement> statement, LQDatabase* parentDB) {
  return std::make_shared<LQResultSet>(std::move(statement), parentDB);
}

std::shared_ptr<LQResultSet> LQResultSet::resultSetReusingClosedOneOfStatement(std::shared_ptr<LQStatement> statement,
                                                                              LQDatabase* parentDB) {
  // Null when there is no statement or it keeps no closed result set; both cases end in a new
  // result set.
  std::shared_ptr<LQResultSet> resultSet = statement ? statement->takeClosedResultSet() : nullptr;
  if (!resultSet) return resultSetWithStatementUsingParentDatabase(std::move(statement), parentDB);
  resultSet->attach(std::move(statement), parentDB);
  return resultSet;
}

LQResultSet::LQResultSet(std::shared_ptr<LQStatement> statement, LQDatabase* parentDB) {
  attach(std::move(statement), parentDB);
}

void LQResultSet::attach(std::shared_ptr<LQStatement> statement, LQDatabase* parentDB) {
  parentDB_ = parentDB;
  statement_ = std::move(statement);
  if (!statement_) return;
  // Marks the statement as taken until `close` clears the mark, so the two calls must stay paired.
  statement_->setHeldByResultSet(true);
  // A reused result set usually comes back to the same text; comparing the pointers first saves a
  // change of the shared count.
  if (query_ != statement_->sharedQuery()) query_ = statement_->sharedQuery();
  // Looked up again at the first name asked: the library may have prepared
  // the statement anew for a changed schema since.
  columnNamesSetup_ = false;
}

// A result set dropped before its last row still resets its statement and reports to the
// connection.
LQResultSet::~LQResultSet() { close(); }

bool LQResultSet::next() {
  sqlite3_stmt* handle = statement_ ? statement_->statement() : nullptr;
  // Only a statement without a handle is meant here. After `close` there is no statement either,
  // and the step below then gets a null handle, which the library answers with SQLITE_MISUSE: that
  // is logged and the answer is NO.
  if (statement_ && !handle) {
    // The query's text held no statement: there are no rows to step to.
    close();
    return false;
  }
  // Asked before the step, because a failing step can roll the transaction back and the library
  // would then no longer show that there was one.
  const bool wasInTransaction = parentDB_ && parentDB_->libraryInTransaction();
  LQBusyRetry busy(parentDB_ ? parentDB_->busyRetryTimeout() : 0);
  int result;
  bool gaveUp = false;
  while (isBusyAnswer(result = sqlite3_step(handle))) {
    if (result == SQLITE_LOCKED) {
      // A locked statement has to be reset before it can be stepped again. `sqlite3_reset` repeats
      // the error of the last step, so SQLITE_LOCKED is the expected answer and not a new failure.
      int reset = sqlite3_reset(handle);
      if (reset != SQLITE_LOCKED) NSLog("Unexpected result from sqlite3_reset (%d) rs", reset);
    }
    // The connection is asked first: a lock that waiting cannot resolve ends the loop even when
    // retries are left.
    if ((parentDB_ && !parentDB_->busyAnswerCanBeWaitedOut(result)) || busy.exhausted()) {
      logDatabaseBusy(__func__, __LINE__, parentDB_ && parentDB_->databasePath() ? *parentDB_->databasePath() : "(null)");
      // The busy answer is logged already, so the step error log below is skipped; `stepDidFail`
      // is still told.
      gaveUp = true;
      break;
    }
    busy.pause();
  }
  // The only way out that leaves the result set open; the getters now read this row.
  if (result == SQLITE_ROW) return true;
  // Has to come before `close`, which clears `parentDB_`.
  if (result != SQLITE_DONE && parentDB_) parentDB_->stepDidFail(result, wasInTransaction);
  if (!gaveUp && result != SQLITE_DONE) {
    std::string message = parentDB_ ? parentDB_->lastErrorMessage() : sqlite3_errstr(result);
    if (result == SQLITE_ERROR || result == SQLITE_MISUSE) {
      NSLog("Error calling sqlite3_step (%d: %s) rs", result, message);
    } else {
      NSLog("Unknown error calling sqlite3_step (%d: %s) rs", result, message);
    }
  }
  // Closing at the end of the rows, too, resets the statement right away, so a caller that reads
  // to the end need not close.
  close();
  return false;
}

// Tells whether the connection's last result was a row, so another statement run on the same
// connection in between changes the answer.
bool LQResultSet::hasAnotherRow() const { return parentDB_ && parentDB_->lastErrorCode() == SQLITE_ROW; }

void LQResultSet::close() {
  if (statement_) {
    // Moved out first, so the member is empty from here on and a second `close` skips this part.
    std::shared_ptr<LQStatement> statement = std::move(statement_);
    // The reset comes before the statement is marked free, so its next user never finds it in the
    // middle of its rows.
    statement->reset();
    statement->setHeldByResultSet(false);
    // A statement that stays on (in the connection's cache) keeps this
    // result set for its next query. Nothing is kept while the result set
    // is being released, nor by a statement that goes with it.
    if (statement.use_count() > 1) {
      if (auto self = std::static_pointer_cast<LQResultSet>(weak_from_this().lock())) {
        // The statement may own this result set now because `statement_` is already empty; with
        // both links set, neither would ever be released.
        statement->keepClosedResultSet(std::move(self));
      }
    }
  }
  if (parentDB_) {
    LQDatabase* parent = parentDB_;
    // Cleared before the call, so the connection is told just once. It lists its open result sets
    // as plain pointers and must hear of the close before this one is gone.
    parentDB_ = nullptr;
    parent->resultSetDidClose(this);
  }
}

int LQResultSet::columnCount() const {
  sqlite3_stmt* handle = statement_ ? statement_->statement() : nullptr;
  // Counts the columns of the statement, so it also answers before the first row; `resultDict`
  // uses the count of the current row instead.
  return handle ? sqlite3_column_count(handle) : 0;
}

sqlite3_stmt* LQResultSet::handleForColumn(int position) const {
  sqlite3_stmt* handle = statement_ ? statement_->statement() : nullptr;
  // Positions outside the row answer as NULL without touching the library's
  // error state, which `hasAnotherRow` reads.
  if (!handle || position < 0 || position >= sqlite3_column_count(handle)) return nullptr;
  return handle;
}

void LQResultSet::setupColumnNames() {
  // Made once per prepared statement: a cached query run again reuses it.
  if (!statement_) {
    columnNameToIndexMap_ = nullptr;
  } else if (const auto& map = statement_->columnMap(); columnNameToIndexMap_ != map) {
    columnNameToIndexMap_ = map;
  }
  columnNamesSetup_ = true;
}

const LQColumnMap& LQResultSet::columnNames() const {
  static const LQColumnMap kNone;
  return columnNameToIndexMap_ ? *columnNameToIndexMap_ : kNone;
}

const std::string& LQResultSet::query() const {
  static const std::string kNone;
  return query_ ? *query_ : kNone;
}

int LQResultSet::positionOfLowercasedName(std::string_view lowercasedName) const {
  // The first entry with the name wins.
  for (const auto& [name, position] : columnNames()) {
    if (name == lowercasedName) return position;
  }
  return -1;
}

int LQResultSet::columnIndexForName(std::string_view name) {
  if (!columnNamesSetup_) setupColumnNames();
  // Names are asked for on every row: the common one, in ASCII, is found
  // without a pass over it first. A name with other letters matches this
  // way only where it equals a lower-cased name but for ASCII letters' case,
  // which its Unicode lower case would equal too.
  for (const auto& [lower, position] : columnNames()) {
    if (equalsIgnoringASCIICase(lower, name)) return position;
  }
  // For a name in ASCII the pass above was complete. "ÄPFEL" fails there against "äpfel", since
  // only A to Z are folded, and is found here.
  if (!isASCII(name)) {
    if (int position = positionOfLowercasedName(unicodeLowercased(name)); position >= 0) return position;
  }
  NSLog("Warning: I could not find the column named '%@'.", unicodeLowercased(name));
  // The getters by position take -1 as a position outside the row and answer NULL, 0 or none.
  return -1;
}

std::string LQResultSet::columnNameForIndex(int position) const {
  sqlite3_stmt* handle = handleForColumn(position);
  const char* name = handle ? sqlite3_column_name(handle, position) : nullptr;
  // Copied, because the library's pointer does not outlast the statement.
  return name ? name : "";
}

std::shared_ptr<NSDictionary> LQResultSet::resultDict() {
  sqlite3_stmt* handle = statement_ ? statement_->statement() : nullptr;
  // 0 when there is no current row, which is before the first `next` and after the last.
  int count = handle ? sqlite3_data_count(handle) : 0;
  if (count <= 0) {
    NSLog("Warning: There seem to be no columns in this set.");
    return nullptr;
  }
  if (!columnNamesSetup_) setupColumnNames();
  auto row = NSMutableDictionary::dictionaryWithCapacity(columnNames().size());
  for (int position = 0; position < count; ++position) {
    std::string name = unicodeLowercased(columnNameForIndex(position));
    // The value is looked up by name, not taken from `position`: two columns both named "id" read
    // the same place and leave one entry. A name missing from the map gives -1 and so NSNull.
    row->setObjectForKey(objectForColumnIndex(positionOfLowercasedName(name)), name);
  }
  return row->copy();
}

void LQResultSet::kvcMagic(NSObject& object) {
  // The object may be a dictionary, take values by key, be both, or be neither, in which case
  // nothing is stored.
  auto* dictionary = dynamic_cast<NSMutableDictionary*>(&object);
  auto* coding = dynamic_cast<LQKeyValueCoding*>(&object);
  int count = columnCount();
  for (int position = 0; position < count; ++position) {
    const char* text = UTF8StringForColumnIndex(position);
    // A NULL column is skipped, so whatever the object holds under that key stays.
    if (!text) continue;
    auto value = stringFromText(reinterpret_cast<const unsigned char*>(text),
                                sqlite3_column_bytes(statement_->statement(), position));
    // The key keeps the letter case of the column name, unlike the keys of `resultDict`.
    std::string key = columnNameForIndex(position);
    if (dictionary) dictionary->setObjectForKey(value, key);
    if (coding) coding->setValueForKey(value, key);
  }
}

int LQResultSet::intForColumnIndex(int position) const {
  sqlite3_stmt* handle = handleForColumn(position);
  // The library gives the low 32 bits of a larger integer: 4294967296 reads as 0.
  // `longForColumnIndex` reads all 64.
  return handle ? sqlite3_column_int(handle, position) : 0;
}

long long LQResultSet::longForColumnIndex(int position) const {
  sqlite3_stmt* handle = handleForColumn(position);
  return handle ? sqlite3_column_int64(handle, position) : 0;
}

double LQResultSet::doubleForColumnIndex(int position) const {
  sqlite3_stmt* handle = handleForColumn(position);
  return handle ? sqlite3_column_double(handle, position) : 0.0;
}

bool LQResultSet::columnIndexIsNull(int position) const {
  sqlite3_stmt* handle = handleForColumn(position);
  return !handle || sqlite3_column_type(handle, position) == SQLITE_NULL;
}

std::optional<std::string> LQResultSet::stringForColumnIndex(int position) const {
  sqlite3_stmt* handle = handleForColumn(position);
  // The library answers no text for NULL: no need to ask for the type first.
  const unsigned char* text = handle ? sqlite3_column_text(handle, position) : nullptr;
  if (!text) return std::nullopt;
  // The byte count is asked after the text, since fetching the text may convert the value and
  // change its length. An empty text gives an empty string, not none.
  return validText(text, sqlite3_column_bytes(handle, position));
}

const char* LQResultSet::UTF8StringForColumnIndex(int position) const {
  sqlite3_stmt* handle = handleForColumn(position);
  if (!handle || sqlite3_column_type(handle, position) == SQLITE_NULL) return nullptr;
  // The characters belong to the library and are good only until the next step, reset or
  // conversion of this column; copy them to keep them.
  return reinterpret_cast<const char*>(sqlite3_column_text(handle, position));
}

std::shared_ptr<NSDate> LQResultSet::dateForColumnIndex(int position) const {
  sqlite3_stmt* handle = handleForColumn(position);
  if (!handle || sqlite3_column_type(handle, position) == SQLITE_NULL) return nullptr;
  // The column is read as seconds since 1970, fractions included.
  return NSDate::dateWithTimeIntervalSince1970(sqlite3_column_double(handle, position));
}

std::shared_ptr<NSData> LQResultSet::dataForColumnIndex(int position) const {
  sqlite3_stmt* handle = handleForColumn(position);
  if (!handle || sqlite3_column_type(handle, position) == SQLITE_NULL) return nullptr;
  const void* bytes = sqlite3_column_blob(handle, position);
  int length = sqlite3_column_bytes(handle, position);
  // The library answers a null pointer for a blob of no bytes. It becomes empty data here, while a
  // NULL column has answered a null pointer above.
  return bytes && length > 0 ? std::make_shared<NSData>(bytes, static_cast<std::size_t>(length))
                             : std::make_shared<NSData>();
}

id LQResultSet::objectForColumnIndex(int position) const {
  sqlite3_stmt* handle = handleForColumn(position);
  int type = handle ? sqlite3_column_type(handle, position) : SQLITE_NULL;
  switch (type) {
    // An object rather than a null pointer, so that `resultDict` can store it as a value.
    case SQLITE_NULL: return NSNull::null();
    case SQLITE_INTEGER: return NSNumber::numberWithLongLong(sqlite3_column_int64(handle, position));
    case SQLITE_FLOAT: return NSNumber::numberWithDouble(sqlite3_column_double(handle, position));
    case SQLITE_BLOB: return dataForColumnIndex(position);
  }
  // Only text is left here, and `handle` is not null: without one the type was set to SQLITE_NULL.
  const unsigned char* text = sqlite3_column_text(handle, position);
  // The type is not NULL, so missing text means the library could not provide it; an empty string
  // stands in.
  return text ? id(stringFromText(text, sqlite3_column_bytes(handle, position))) : id(NSStr(""));
}

std::shared_ptr<NSDictionary> LQResultSet::columnNameToIndexMap() const {
  auto map = NSMutableDictionary::dictionaryWithCapacity(columnNames().size());
  for (const auto& [name, position] : columnNames()) map->setObjectForKey(NSNumber::numberWithInt(position), name);
  return map;
}

void LQResultSet::setColumnNameToIndexMap(const NSDictionary* map) {
  auto given = std::make_shared<LQColumnMap>();
  if (map) {
    for (const auto& entry : *map) {
      // Entries whose value is not a number are left out. Keys are taken as they are, so they must
      // be in lower case for the lookups to find them.
      if (auto position = as<NSNumber>(entry.value)) given->emplace_back(entry.key->description(), position->intValue());
    }
  }
  columnNameToIndexMap_ = std::move(given);
  // With a map given, lookups use it until the next `attach`. Without one the flag is cleared, and
  // the next lookup loads the statement's own map again.
  columnNamesSetup_ = map != nullptr;
}
