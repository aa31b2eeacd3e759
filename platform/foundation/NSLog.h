#pragma once
// The system log: one line per call, written to standard error with a time
// stamp and the process name. A LogCapture collects the lines as well.

#include <string>
#include <string_view>

#include "platform/foundation/NSFormat.h"

void NSLogMessage(const std::string& message);

template <class... Args>
void NSLog(std::string_view format, const Args&... args) {
  NSLogMessage(stringWithFormat(format, args...));
}
