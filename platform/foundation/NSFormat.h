#pragma once
// printf-style formatting with the platform's "%@" for objects, so the
// system's own message texts can be used exactly as written.

#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/FormatArg.h"

std::string formatWithArgs(std::string_view format, std::span<const FormatArg> args);

// `stringWithFormat:`: "%@" prints an object's description ("(null)" for
// nothing); the other conversions follow printf, length modifiers ignored.
template <class... Args>
std::string stringWithFormat(std::string_view format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return formatWithArgs(format, {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return formatWithArgs(format, list);
  }
}
