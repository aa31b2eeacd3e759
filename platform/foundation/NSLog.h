#pragma once
// The system log: one line per call, written to standard error with a time
// stamp and the process name. Tests capture the lines with LogCapture.

#include <string>
#include <string_view>

#include "platform/foundation/NSFormat.h"

void NSLogMessage(const std::string& message);

template <class... Args>
void NSLog(std::string_view format, const Args&... args) {
  NSLogMessage(stringWithFormat(format, args...));
}
