/*
 * Expands a format in one pass from left to right, copying plain text and rebuilding a spec for
 * each conversion. Integers go through snprintf and floating-point values through
 * formatDoublePOSIX. Arguments are used up in order, and once they run out a conversion prints a
 * null or zero value.
 */
#include "platform/foundation/NSFormat.h"

#include <cstdio>

#include "platform/foundation/POSIXNumbers.h"

std::string formatWithArgs(std::string_view format, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  std::size_t next = 0;
  auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    // A doubled percent sign takes no argument, so it is settled before take is called.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // Flags, width and precision are kept for snprintf; length modifiers are dropped.
    std::string spec = "%";
    std::size_t j = i + 1;
    while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos) spec += format[j++];
    while (j < format.size() && ((format[j] >= '0' && format[j] <= '9') || format[j] == '.')) spec += format[j++];
    while (j < format.size() && std::string_view("hlqLzjt").find(format[j]) != std::string_view::npos) ++j;
    // The format ended inside a conversion, as in "50%", so the rest is copied as written.
    if (j >= format.size()) {
      out.append(format.substr(i));
      break;
    }
    char conversion = format[j];
    // Taken before the conversion is known, so an unsupported one uses up its argument too.
    const FormatArg* arg = take();
    char buffer[512];
    switch (conversion) {
      case '@':
      case 's': {
        std::string text = arg ? arg->asText() : "(null)";
        // Without flags, width or precision the text bypasses the fixed buffer and goes in whole,
        // whatever its length.
        if (spec.size() > 1) {
          std::snprintf(buffer, sizeof buffer, (spec + "s").c_str(), text.c_str());
          out += buffer;
        } else {
          out += text;
        }
        break;
      }
      case 'd':
      case 'i':
        // The ll stands in for the dropped modifier and matches the long long passed: "%5hd"
        // becomes "%5lld".
        std::snprintf(buffer, sizeof buffer, (spec + "lld").c_str(), arg ? arg->asSigned() : 0LL);
        out += buffer;
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o':
        std::snprintf(buffer, sizeof buffer, (spec + "ll" + conversion).c_str(), arg ? arg->asUnsigned() : 0ULL);
        out += buffer;
        break;
      case 'c':
        out += static_cast<char>(arg ? arg->asSigned() : 0);
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
        out += formatDoublePOSIX(spec + conversion, arg ? arg->asDouble() : 0.0);
        break;
      case 'p':
        std::snprintf(buffer, sizeof buffer, "%p", arg ? arg->asPointer() : nullptr);
        out += buffer;
        break;
      default:
        out.append(format.substr(i, j - i + 1));
        break;
    }
    i = j;
  }
  return out;
}
