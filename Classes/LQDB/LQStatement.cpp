#include "Classes/LQDB/LQStatement.h"

#include "platform/foundation/NSFormat.h"

std::string LQStatement::description() const {
  return stringWithFormat("%@ %d hit(s) for query %@", defaultObjectDescription(this), useCount_, query_);
}

void LQStatement::close() {
  if (statement_) sqlite3_finalize(statement_);
  statement_ = nullptr;
}

void LQStatement::reset() {
  if (statement_) sqlite3_reset(statement_);
}
