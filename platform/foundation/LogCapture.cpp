/*
 * Captures form a stack linked through previous_, and a line goes only to the newest one. Captures
 * must therefore end in the reverse order of their creation.
 */
#include "platform/foundation/LogCapture.h"

namespace {
std::mutex& captureLock() {
  static std::mutex lock;
  return lock;
}
LogCapture* activeCapture = nullptr;
}  // namespace

LogCapture::LogCapture(bool echo) : echo_(echo) {
  std::lock_guard guard(captureLock());
  previous_ = activeCapture;
  activeCapture = this;
}

LogCapture::~LogCapture() {
  std::lock_guard guard(captureLock());
  activeCapture = previous_;
}

bool LogCapture::captureLine(const std::string& line) {
  // Held throughout, so the capture cannot finish its destructor while the line is being recorded.
  // This lock is taken before the capture's own lock_.
  std::lock_guard guard(captureLock());
  // With no capture alive, the line is to be written out.
  if (!activeCapture) return true;
  activeCapture->record(line);
  return activeCapture->echo_;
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
