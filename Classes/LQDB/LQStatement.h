#pragma once
// One prepared statement, owned: closing or releasing it finalizes the handle.

#include <sqlite3.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSObject.h"

class LQResultSet;

// A statement's lower-cased column names with their positions; of several
// columns sharing a name, the last one's. Rows have few columns, and a scan
// without building a lower-cased copy of the asked name beats hashing.
using LQColumnMap = std::vector<std::pair<std::string, int>>;

class LQStatement : public NSObject {
 public:
  LQStatement() = default;
  explicit LQStatement(sqlite3_stmt* statement) : statement_(statement) {}
  ~LQStatement() override { close(); }

  NS_DECLARE_CLASS(LQStatement)
  // "<LQStatement: 0x...> 2 hit(s) for query select ..."
  std::string description() const override;

  // Finalizes the handle, when there is one, and forgets it.
  void close();
  // Rewinds the handle for another run; its bindings stay.
  void reset();

  sqlite3_stmt* statement() const { return statement_; }
  void setStatement(sqlite3_stmt* statement) {
    statement_ = statement;
    columnMap_ = nullptr;
  }
  const std::string& query() const { return query_ ? *query_ : noQuery(); }
  void setQuery(std::string query) { query_ = std::make_shared<const std::string>(std::move(query)); }
  // The text itself, shared with the result sets of the statement: a query
  // run again through the cache copies nothing.
  const std::shared_ptr<const std::string>& sharedQuery() const { return query_; }

  // The column names, made once for the prepared statement and kept while
  // it stays cached.
  const std::shared_ptr<const LQColumnMap>& columnMap();
  long long useCount() const { return useCount_; }
  void setUseCount(long long count) { useCount_ = count; }

  // Whether an open result set is stepping this statement; a cached statement
  // is not handed to anyone else meanwhile.
  bool isHeldByResultSet() const { return heldByResultSet_; }
  void setHeldByResultSet(bool held) { heldByResultSet_ = held; }

  // The last result set that closed over this statement, kept so that the
  // next query through the cache need not make a new one.
  void keepClosedResultSet(std::shared_ptr<LQResultSet> resultSet) { closedResultSet_ = std::move(resultSet); }
  // That result set, when nobody but this statement holds it any more (one
  // a caller still holds must never change under it); none otherwise.
  std::shared_ptr<LQResultSet> takeClosedResultSet();

 private:
  static const std::string& noQuery();

  sqlite3_stmt* statement_ = nullptr;
  std::shared_ptr<const std::string> query_;
  std::shared_ptr<const LQColumnMap> columnMap_;
  int columnMapCount_ = 0;
  long long useCount_ = 0;
  bool heldByResultSet_ = false;
  std::shared_ptr<LQResultSet> closedResultSet_;
};
