#pragma once

#include <mutex>
#include <string>
#include <vector>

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
  // Hands the line to the capture alive now, if any; answers whether the
  // line is still to be written out.
  static bool captureLine(const std::string& line);
  void record(const std::string& line);
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
  bool echo_;
  LogCapture* previous_;
};
