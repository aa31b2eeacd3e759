/*
 * Turns a value into the SQLite bind call for its kind, or into text for a trace. Plain kinds are
 * bound directly by bindTo, while platform objects go through bindObject, which tests their class
 * and sends numbers on to bindNumber. Text and bytes are passed as SQLITE_TRANSIENT, so SQLite
 * copies them before the call returns.
 */
#include "Classes/LQDB/LQValue.h"

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"

namespace {
// A zero-length blob or text still needs a non-null pointer, or the library
// stores NULL instead of an empty value.
const char kEmpty[1] = {0};

int bindText(sqlite3_stmt* statement, int index, std::string_view text) {
  return sqlite3_bind_text64(statement, index, text.empty() ? kEmpty : text.data(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8);
}

int bindNumber(sqlite3_stmt* statement, int index, const NSNumber& number) {
  switch (number.kind()) {
    case NSNumber::Kind::Bool: return sqlite3_bind_int(statement, index, number.boolValue() ? 1 : 0);
    case NSNumber::Kind::Int:
    case NSNumber::Kind::LongLong: return sqlite3_bind_int64(statement, index, number.longLongValue());
    case NSNumber::Kind::Float:
    case NSNumber::Kind::Double: return sqlite3_bind_double(statement, index, number.doubleValue());
    // SQLite integers are signed 64-bit, so 18446744073709551615 would not fit; every number of
    // this kind, small ones included, leaves the switch to be bound as text.
    case NSNumber::Kind::UnsignedLongLong: break;
  }
  return bindText(statement, index, number.description());
}

// The object always exists: LQValue takes Kind::Object only for a non-null pointer. A class that
// matches none of the tests is bound as its description.
int bindObject(sqlite3_stmt* statement, int index, const NSObject& object) {
  if (isKindOf<NSNull>(&object)) return sqlite3_bind_null(statement, index);
  if (auto* data = dynamic_cast<const NSData*>(&object)) {
    const void* bytes = data->length() ? static_cast<const void*>(data->bytes()) : kEmpty;
    return sqlite3_bind_blob64(statement, index, bytes, data->length(), SQLITE_TRANSIENT);
  }
  if (auto* date = dynamic_cast<const NSDate*>(&object)) {
    // Dates are stored as seconds since 1970 in a real, so they compare and sort as numbers.
    return sqlite3_bind_double(statement, index, date->timeIntervalSince1970());
  }
  if (auto* number = dynamic_cast<const NSNumber*>(&object)) return bindNumber(statement, index, *number);
  return bindText(statement, index, object.description());
}
}  // namespace

std::string LQValue::description() const {
  switch (kind_) {
    case Kind::None: return "(null)";
    case Kind::Integer: return std::to_string(integer_);
    case Kind::Unsigned: return std::to_string(unsigned_);
    case Kind::Real: return NSNumber::numberWithDouble(real_)->description();
    case Kind::Text: return std::string(text_);
    case Kind::Object: return object_->description();
  }
  return {};
}

int LQValue::bindTo(sqlite3_stmt* statement, int index) const {
  switch (kind_) {
    case Kind::None: return sqlite3_bind_null(statement, index);
    case Kind::Integer: return sqlite3_bind_int64(statement, index, integer_);
    // Unsigned numbers are bound by their text, as unsigned number objects are.
    case Kind::Unsigned: return bindText(statement, index, std::to_string(unsigned_));
    case Kind::Real: return sqlite3_bind_double(statement, index, real_);
    case Kind::Text: return bindText(statement, index, text_);
    case Kind::Object: return bindObject(statement, index, *object_);
  }
  // Reached only when kind_ holds none of the listed values; the statement is left untouched.
  return SQLITE_MISUSE;
}
