#pragma once
// One prepared statement, owned: closing or releasing it finalizes the handle.

#include <sqlite3.h>

#include <string>

#include "platform/foundation/NSObject.h"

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
  void setStatement(sqlite3_stmt* statement) { statement_ = statement; }
  const std::string& query() const { return query_; }
  void setQuery(std::string query) { query_ = std::move(query); }
  long long useCount() const { return useCount_; }
  void setUseCount(long long count) { useCount_ = count; }

  // Whether an open result set is stepping this statement; a cached statement
  // is not handed to anyone else meanwhile.
  bool isHeldByResultSet() const { return heldByResultSet_; }
  void setHeldByResultSet(bool held) { heldByResultSet_ = held; }

 private:
  sqlite3_stmt* statement_ = nullptr;
  std::string query_;
  long long useCount_ = 0;
  bool heldByResultSet_ = false;
};
