#pragma once
// The system log: one line per call, written to standard error with a time
// stamp and the process name. A LogCapture collects the lines as well.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSFormat.h"

void NSLogMessage(const std::string& message);

template <class... Args>
void NSLog(std::string_view format, const Args&... args) {
  NSLogMessage(stringWithFormat(format, args...));
}

// Collects every log line written while it lives (and still writes them out
// unless told to keep quiet).
class LogCapture {
 public:
  explicit LogCapture(bool echo = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  bool contains(const std::string& fragment) const;
  void clear();

 private:
  friend void NSLogMessage(const std::string& message);
  void record(const std::string& line);
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
  bool echo_;
  LogCapture* previous_;
};
