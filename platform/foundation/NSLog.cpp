#include "platform/foundation/NSLog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
std::mutex& captureLock() {
  static std::mutex lock;
  return lock;
}
LogCapture* activeCapture = nullptr;

std::string processName() {
  char buffer[256] = {};
  FILE* f = std::fopen("/proc/self/comm", "r");
  if (f) {
    if (std::fgets(buffer, sizeof buffer, f)) {
      for (char* p = buffer; *p; ++p)
        if (*p == '\n') *p = 0;
    }
    std::fclose(f);
  }
  return buffer[0] ? buffer : "Quorlin";
}
}  // namespace

void NSLogMessage(const std::string& message) {
  bool echo = true;
  {
    std::lock_guard guard(captureLock());
    if (activeCapture) {
      activeCapture->record(message);
      echo = activeCapture->echo_;
    }
  }
  if (!echo) return;
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm parts{};
  localtime_r(&seconds, &parts);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);
  static const std::string name = processName();
  std::fprintf(stderr, "%s.%03lld %s[%d:%ld] %s\n", stamp, static_cast<long long>(millis), name.c_str(),
               static_cast<int>(getpid()), static_cast<long>(syscall(SYS_gettid)), message.c_str());
  std::fflush(stderr);
}

LogCapture::LogCapture(bool echo) : echo_(echo) {
  std::lock_guard guard(captureLock());
  previous_ = activeCapture;
  activeCapture = this;
}

LogCapture::~LogCapture() {
  std::lock_guard guard(captureLock());
  activeCapture = previous_;
}

void LogCapture::record(const std::string& line) {
  std::lock_guard guard(lock_);
  lines_.push_back(line);
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard guard(lock_);
  return lines_;
}

bool LogCapture::contains(const std::string& fragment) const {
  std::lock_guard guard(lock_);
  for (const auto& line : lines_)
    if (line.find(fragment) != std::string::npos) return true;
  return false;
}

void LogCapture::clear() {
  std::lock_guard guard(lock_);
  lines_.clear();
}
