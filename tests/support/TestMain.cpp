// Every test binary runs in a fresh temporary application home, so user
// defaults, caches and documents start empty and nothing leaks between runs,
// and reaches nothing beyond the loopback: neither through a proxy that the
// machine's environment names nor through the user's desktop settings, which
// live in memory for the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/LoopbackOnlyNetwork.h"
#include "tests/support/TemporaryHome.h"

int main(int argc, char** argv) {
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                           "ALL_PROXY", "NO_PROXY"}) {
    unsetenv(name);
  }
  setenv("GSETTINGS_BACKEND", "memory", 1);
  LoopbackOnlyNetwork::install();
  testing::InitGoogleMock(&argc, argv);
  TemporaryHome home;
  return RUN_ALL_TESTS();
}
