/*
 * Reads and writes doubles through one shared "C" locale object, passed straight to the parser and
 * installed on the calling thread around the printf calls.
 */
#include "platform/foundation/POSIXNumbers.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>

namespace {

locale_t posixLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

}  // namespace

double strtodPOSIX(const char* text, char** end) { return strtod_l(text, end, posixLocale()); }

std::string formatDoublePOSIX(const std::string& conversion, double value) {
  // uselocale changes the calling thread's locale only, and only until it is put back.
  locale_t previous = uselocale(posixLocale());
  char buffer[512];
  int length = std::snprintf(buffer, sizeof buffer, conversion.c_str(), value);
  std::string out;
  // snprintf returns the full length without the terminator: a result of 600 means a cut buffer,
  // so 601 bytes are taken, formatted again and trimmed to 600.
  if (length >= static_cast<int>(sizeof buffer)) {
    out.resize(static_cast<std::size_t>(length) + 1);
    std::snprintf(out.data(), out.size(), conversion.c_str(), value);
    out.resize(static_cast<std::size_t>(length));
  } else if (length > 0) {
    out.assign(buffer, static_cast<std::size_t>(length));
  }
  uselocale(previous);
  return out;
}
