/*
 * Formats one log line with local time, milliseconds, process name, process id and thread id, and
 * writes it to standard error. A LogCapture is offered the message first and can keep it from
 * being printed.
 */
#include "platform/foundation/NSLog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/foundation/LogCapture.h"

namespace {
std::string loggedProcessName() {
  char buffer[256] = {};
  FILE* f = std::fopen("/proc/self/comm", "r");
  if (f) {
    if (std::fgets(buffer, sizeof buffer, f)) {
      // fgets keeps the line break, which would otherwise split the log line after the name.
      for (char* p = buffer; *p; ++p)
        if (*p == '\n') *p = 0;
    }
    std::fclose(f);
  }
  return buffer[0] ? buffer : "Quorlin";
}
}  // namespace

void NSLogMessage(const std::string& message) {
  if (!LogCapture::captureLine(message)) return;
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm parts{};
  localtime_r(&seconds, &parts);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);
  // Read once, at the first printed message, and reused from then on.
  static const std::string name = loggedProcessName();
  std::fprintf(stderr, "%s.%03lld %s[%d:%ld] %s\n", stamp, static_cast<long long>(millis), name.c_str(),
               static_cast<int>(getpid()), static_cast<long>(syscall(SYS_gettid)), message.c_str());
  std::fflush(stderr);
}
