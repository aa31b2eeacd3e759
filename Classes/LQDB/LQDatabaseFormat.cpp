// Statements written as a format: each conversion becomes a "?" parameter
// bound to the value it takes, so values never become SQL text.

#include "Classes/LQDB/LQDatabase.h"
#include "Classes/LQDB/LQResultSet.h"
#include "platform/foundation/NSFormat.h"

namespace {
// Walks the format's values in order; past the end every value is none.
class FormatValues {
 public:
  explicit FormatValues(LQDatabase::FormatList values) : values_(values) {}
  // The index stops at the end, so a format with more conversions than values keeps getting null
  // here, and each conversion decides what to use instead.
  const FormatArg* next() { return index_ < values_.size() ? &values_[index_++] : nullptr; }

 private:
  // A view only: the caller's list of values must outlive the walk. The header's templates pass a
  // temporary vector, which lives until their whole call has ended.
  LQDatabase::FormatList values_;
  std::size_t index_ = 0;
};

// A value that stands for an object or a C string but holds none.
bool isNoValue(const FormatArg* value) {
  if (!value) return true;
  if (value->kind() == FormatArg::Kind::Object || value->kind() == FormatArg::Kind::Pointer) {
    return value->asPointer() == nullptr;
  }
  return false;
}

// Adds the value of a %@ or %s conversion: an object, or text.
void addObjectOrText(const FormatArg& value, LQDatabase::ExtractedArguments& arguments) {
  if (value.kind() == FormatArg::Kind::Object) {
    arguments.addObject(static_cast<const NSObject*>(value.asPointer()));
  } else {
    arguments.addText(value.asText());
  }
}
}  // namespace

void LQDatabase::ExtractedArguments::addText(std::string text) {
  // Each string has its own heap allocation because `values_` refers to its characters. Held
  // directly in the vector, a short string would move its characters when the vector grows.
  texts_.push_back(std::make_unique<std::string>(std::move(text)));
  values_.emplace_back(std::string_view(*texts_.back()));
}

void LQDatabase::extractSQL(std::string_view format, FormatList argumentsList, std::string& intoString,
                            ExtractedArguments& arguments) {
  FormatValues values(argumentsList);
  std::size_t i = 0;
  // `i` is already past the character being handled, so offset 0 is the one after it. Past the end
  // the answer is '\0', which matches no conversion letter.
  auto peek = [&](std::size_t offset) { return i + offset < format.size() ? format[i + offset] : '\0'; };

  // Text is copied and conversions are replaced from left to right, so the nth value added belongs
  // to the nth "?" written. "a = %d and b = %@" with 5 and "x" becomes "a = ? and b = ?" with the
  // values 5 and "x".
  while (i < format.size()) {
    char c = format[i++];
    if (c != '%') {
      intoString += c;
      continue;
    }
    char conversion = peek(0);
    // A single "%" at the very end is dropped.
    if (conversion == '\0') break;
    ++i;
    switch (conversion) {
      case '%':
        // No value is taken: "like 'a%%'" becomes "like 'a%'".
        intoString += '%';
        continue;
      case '@':
      case 's': {
        const FormatArg* value = values.next();
        if (isNoValue(value)) {
          intoString += conversion;
        } else {
          addObjectOrText(*value, arguments);
          intoString += '?';
        }
        continue;
      }
      case 'c': {
        const FormatArg* value = values.next();
        // The character is bound as a text of one character, not as its number.
        arguments.addText(stringWithFormat("%c", value ? value->asSigned() : 0));
        intoString += '?';
        continue;
      }
      case 'd':
      case 'D':
      case 'i': {
        const FormatArg* value = values.next();
        // The cast keeps the 32 bits that %d stands for: 4294967297 is bound as 1. Wider numbers
        // need %ld, %lld or %qi.
        arguments.addInteger(static_cast<int>(value ? value->asSigned() : 0));
        intoString += '?';
        continue;
      }
      case 'u':
      case 'U': {
        const FormatArg* value = values.next();
        arguments.addUnsigned(static_cast<unsigned>(value ? value->asUnsigned() : 0));
        intoString += '?';
        continue;
      }
      case 'f':
      case 'g': {
        const FormatArg* value = values.next();
        arguments.addReal(value ? value->asDouble() : 0.0);
        intoString += '?';
        continue;
      }
      case 'h':
        // The letter after the "h" decides. For anything else only the "h" is written and the next
        // character goes through the loop as plain text, so "%hx" gives "hx".
        if (peek(0) == 'i' || peek(0) == 'u') {
          ++i;
          const FormatArg* value = values.next();
          arguments.addInteger(static_cast<int>(value ? value->asSigned() : 0));
          intoString += '?';
        } else {
          intoString += 'h';
        }
        continue;
      case 'q':
        if (peek(0) == 'i' || peek(0) == 'u') {
          // Reads the letter and steps over it in one go, so the loop goes on behind the whole
          // conversion.
          bool isUnsigned = format[i++] == 'u';
          const FormatArg* value = values.next();
          if (isUnsigned) arguments.addUnsigned(value ? value->asUnsigned() : 0);
          else arguments.addInteger(value ? value->asSigned() : 0);
          intoString += '?';
        } else {
          intoString += 'q';
        }
        continue;
      case 'l': {
        // %ld, %lu, %lld, %llu; anything shorter is copied as text.
        std::size_t length = peek(0) == 'l' ? 1 : 0;
        // For "%lld", `length` is 1 and `last` is the "d", so `i` moves on by 2; for "%ld",
        // `length` is 0 and `i` moves on by 1.
        char last = peek(length);
        if (last == 'd' || last == 'u') {
          i += length + 1;
          const FormatArg* value = values.next();
          if (last == 'u') arguments.addUnsigned(value ? value->asUnsigned() : 0);
          else arguments.addInteger(value ? value->asSigned() : 0);
          intoString += '?';
        } else {
          // Writes back the one or two "l" seen and leaves the character after them to the loop:
          // "%llx" gives "llx".
          intoString.append(length + 1, 'l');
          i += length;
        }
        continue;
      }
      default:
        // The "%" is dropped, the letter stays and no value is taken, so the next known conversion
        // gets the value that is still waiting.
        intoString += conversion;
        continue;
    }
  }
}

std::shared_ptr<LQResultSet> LQDatabase::executeQueryWithFormatList(std::string_view format, FormatList values) {
  std::string sql;
  ExtractedArguments arguments;
  extractSQL(format, values, sql, arguments);
  // `arguments` has to live through this call, because the values handed over refer to texts it
  // owns.
  return executeQueryWithArgumentsInArrayOrVAList(sql, nullptr, arguments.values());
}

bool LQDatabase::executeUpdateWithFormatList(std::string_view format, FormatList values) {
  std::string sql;
  ExtractedArguments arguments;
  extractSQL(format, values, sql, arguments);
  return executeUpdateErrorWithArgumentsInArrayOrVAList(sql, nullptr, nullptr, arguments.values());
}
