#pragma once
// Waiting out a busy or locked database: 20-microsecond pauses, with a limit
// on the number of retries when the connection sets one (0: no limit).

#include <sqlite3.h>

#include <string>

inline bool isBusyAnswer(int result) { return result == SQLITE_BUSY || result == SQLITE_LOCKED; }

class LQBusyRetry {
 public:
  explicit LQBusyRetry(int limit) : limit_(limit) {}

  // Whether the retries made so far exceed the limit.
  bool exhausted() const { return limit_ > 0 && retries_ > limit_; }
  // Pauses before the next try and counts it.
  void pause();
  int retries() const { return retries_; }

 private:
  int limit_;
  int retries_ = 0;
};

// The two lines that tell a busy database made an operation give up.
void logDatabaseBusy(const char* operation, int line, const std::string& path);
