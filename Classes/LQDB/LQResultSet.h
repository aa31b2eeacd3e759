#pragma once
// The cursor of one query: steps its statement a row at a time and reads the
// current row's columns by position (from 0) or by name in any letter case.
// It closes itself at the end of the rows, on a failed step, when released
// and when its connection closes; closing hands the statement back, reset,
// for reuse through the connection's cache.

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Classes/LQDB/LQStatement.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"

class LQDatabase;

// An object whose keys `kvcMagic` can set.
class LQKeyValueCoding {
 public:
  virtual ~LQKeyValueCoding() = default;
  virtual void setValueForKey(id value, const std::string& key) = 0;
};

class LQResultSet : public NSObject {
 public:
  static std::shared_ptr<LQResultSet> resultSetWithStatementUsingParentDatabase(std::shared_ptr<LQStatement> statement,
                                                                               LQDatabase* parentDB);
  // The statement's last closed result set, made over the statement afresh,
  // when nobody else holds it; a new result set otherwise.
  static std::shared_ptr<LQResultSet> resultSetReusingClosedOneOfStatement(std::shared_ptr<LQStatement> statement,
                                                                           LQDatabase* parentDB);
  LQResultSet(std::shared_ptr<LQStatement> statement, LQDatabase* parentDB);
  ~LQResultSet() override;

  NS_DECLARE_CLASS(LQResultSet)

  // YES when there is another row; NO at the end or on an error, closed then.
  bool next();
  bool hasAnotherRow() const;
  void close();

  int columnCount() const;
  // The position, or -1 (with a warning line) when there is no such column.
  int columnIndexForName(std::string_view name);
  std::string columnNameForIndex(int position) const;
  void setupColumnNames();
  // The row as lower-cased column names to values (the null object for
  // NULL); none, with a warning, when the row has no columns.
  std::shared_ptr<NSDictionary> resultDict();
  // Sets each non-NULL column's text under the column's own name.
  void kvcMagic(NSObject& object);

  int intForColumnIndex(int position) const;
  long long longForColumnIndex(int position) const;
  long long longLongIntForColumnIndex(int position) const { return longForColumnIndex(position); }
  bool boolForColumnIndex(int position) const { return intForColumnIndex(position) != 0; }
  double doubleForColumnIndex(int position) const;
  std::optional<std::string> stringForColumnIndex(int position) const;
  std::shared_ptr<NSDate> dateForColumnIndex(int position) const;
  std::shared_ptr<NSData> dataForColumnIndex(int position) const;
  // Copies too: the platform's data objects always own their bytes.
  std::shared_ptr<NSData> dataNoCopyForColumnIndex(int position) const { return dataForColumnIndex(position); }
  bool columnIndexIsNull(int position) const;
  // The library's own text, valid until the next step; null for NULL.
  const char* UTF8StringForColumnIndex(int position) const;
  id objectForColumnIndex(int position) const;

  int intForColumn(std::string_view name) { return intForColumnIndex(columnIndexForName(name)); }
  long long longForColumn(std::string_view name) { return longForColumnIndex(columnIndexForName(name)); }
  long long longLongIntForColumn(std::string_view name) { return longForColumn(name); }
  bool boolForColumn(std::string_view name) { return boolForColumnIndex(columnIndexForName(name)); }
  double doubleForColumn(std::string_view name) { return doubleForColumnIndex(columnIndexForName(name)); }
  std::optional<std::string> stringForColumn(std::string_view name) {
    return stringForColumnIndex(columnIndexForName(name));
  }
  std::shared_ptr<NSDate> dateForColumn(std::string_view name) { return dateForColumnIndex(columnIndexForName(name)); }
  std::shared_ptr<NSData> dataForColumn(std::string_view name) { return dataForColumnIndex(columnIndexForName(name)); }
  std::shared_ptr<NSData> dataNoCopyForColumn(std::string_view name) { return dataForColumn(name); }
  bool columnIsNull(std::string_view name) { return columnIndexIsNull(columnIndexForName(name)); }
  const char* UTF8StringForColumnName(std::string_view name) {
    return UTF8StringForColumnIndex(columnIndexForName(name));
  }
  id objectForColumnName(std::string_view name) { return objectForColumnIndex(columnIndexForName(name)); }

  const std::string& query() const;
  void setQuery(std::string query) { query_ = std::make_shared<const std::string>(std::move(query)); }
  const std::shared_ptr<LQStatement>& statement() const { return statement_; }
  void setStatement(std::shared_ptr<LQStatement> statement) { statement_ = std::move(statement); }
  LQDatabase* parentDB() const { return parentDB_; }
  void setParentDB(LQDatabase* parentDB) { parentDB_ = parentDB; }
  // Lower-cased column names to positions (numbers).
  std::shared_ptr<NSDictionary> columnNameToIndexMap() const;
  void setColumnNameToIndexMap(const NSDictionary* map);

 private:
  // Holds the statement for stepping, with its text (shared, not copied).
  void attach(std::shared_ptr<LQStatement> statement, LQDatabase* parentDB);
  // The handle when the position names a column of the current statement.
  sqlite3_stmt* handleForColumn(int position) const;
  // The position of a name already in lower case; -1 when there is none.
  int positionOfLowercasedName(std::string_view lowercasedName) const;
  const LQColumnMap& columnNames() const;

  LQDatabase* parentDB_;
  std::shared_ptr<LQStatement> statement_;
  std::shared_ptr<const std::string> query_;
  // The statement's map, or one given by `setColumnNameToIndexMap`; none
  // before either.
  std::shared_ptr<const LQColumnMap> columnNameToIndexMap_;
  bool columnNamesSetup_ = false;
};
