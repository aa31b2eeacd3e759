/*
 * Sleeps and counts between tries on a busy database, and logs when an operation gives up.
 */
#include "Classes/LQDB/LQBusyRetry.h"

#include <unistd.h>

#include "platform/foundation/NSLog.h"

void LQBusyRetry::pause() {
  // With a limit of 2, exhausted() turns true only after the third pause.
  ++retries_;
  usleep(20);
}

void logDatabaseBusy(const char* operation, int line, const std::string& path) {
  NSLog("%s:%d Database busy (%@)", operation, line, path);
  NSLog("Database busy");
}
