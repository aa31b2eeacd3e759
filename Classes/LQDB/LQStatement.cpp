/*
 * Looks after one prepared statement's handle together with its column map and the last result set
 * closed over it; close() drops all three. The map is built on first request and kept until the
 * column count changes or the map is dropped.
 */
#include "Classes/LQDB/LQStatement.h"

#include <algorithm>

#include "Classes/LQDB/LQResultSet.h"
#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSFormat.h"

std::string LQStatement::description() const {
  return stringWithFormat("%@ %d hit(s) for query %@", defaultObjectDescription(this), useCount_, query());
}

const std::string& LQStatement::noQuery() {
  static const std::string kNone;
  return kNone;
}

void LQStatement::close() {
  if (statement_) sqlite3_finalize(statement_);
  // Forgetting the handle lets the destructor run close() again after an explicit close without
  // finalizing twice.
  statement_ = nullptr;
  columnMap_ = nullptr;
  closedResultSet_ = nullptr;
}

std::shared_ptr<LQResultSet> LQStatement::takeClosedResultSet() {
  std::shared_ptr<LQResultSet> resultSet = std::move(closedResultSet_);
  // After the move a count of 1 means the local pointer is the sole owner. Either way the
  // statement no longer keeps the set.
  if (resultSet && resultSet.use_count() == 1) return resultSet;
  return nullptr;
}

void LQStatement::reset() {
  if (statement_) sqlite3_reset(statement_);
}

const std::shared_ptr<const LQColumnMap>& LQStatement::columnMap() {
  int count = statement_ ? sqlite3_column_count(statement_) : 0;
  // The library prepares a statement again when the schema changes; one
  // that gained or lost columns (a "select *") gets a new map.
  if (columnMap_ && columnMapCount_ == count) return columnMap_;
  auto map = std::make_shared<LQColumnMap>();
  for (int position = 0; position < count; ++position) {
    const char* text = sqlite3_column_name(statement_, position);
    std::string name = unicodeLowercased(text ? text : "");
    auto same = std::find_if(map->begin(), map->end(), [&](const auto& entry) { return entry.first == name; });
    // Columns "ID", "name", "id" give id at 2 and name at 1.
    if (same != map->end()) same->second = position;
    else map->emplace_back(std::move(name), position);
  }
  columnMap_ = std::move(map);
  columnMapCount_ = count;
  return columnMap_;
}
