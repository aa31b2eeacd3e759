#pragma once
// Stands in for a disk that fills up: while the object lives, no file of
// the process may grow beyond the given size, and a write beyond it fails
// with EFBIG (its signal ignored) instead of ending the process.

#include <sys/resource.h>

#include <csignal>

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  struct sigaction savedAction_{};
};
