/*
 * Ignores SIGXFSZ before lowering the limit and restores the limit before the signal's action, so
 * the signal is ignored for as long as the limit holds.
 */
#include "tests/support/foundation/FileSizeLimit.h"

#include <gtest/gtest.h>

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  EXPECT_EQ(sigaction(SIGXFSZ, &ignore, &savedAction_), 0);
  EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved_), 0);
  rlimit limited = saved_;
  // Only the soft limit changes, since an unprivileged process could not raise a lowered hard
  // limit again.
  limited.rlim_cur = bytes;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &saved_);
  sigaction(SIGXFSZ, &savedAction_, nullptr);
}
