// Every test binary runs in a fresh temporary application home, so user
// defaults, caches and documents start empty and nothing leaks between runs,
// and reaches nothing beyond the loopback: neither through a proxy that the
// machine's environment names nor through the user's desktop settings, which
// live in memory for the run.
//
// A program ends as soon as its tests and its home are done, without running
// the destructors of static objects: the web engine, GLib's worker threads
// and the client's queues are still live then, and tearing libraries down
// under them made passed tests crash now and then on their way out. The
// sanitizers' end-of-run leak check runs first, as it would at exit.
//
// The program takes its locale from the environment before anything else,
// as the application does when GTK starts: a program that never starts GTK
// would otherwise run in the "C" locale whatever the desktop's locale is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "tests/support/LoopbackOnlyNetwork.h"
#include "tests/support/TemporaryHome.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

[[noreturn]] void endWithoutStaticDestructors(int status) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                           "ALL_PROXY", "NO_PROXY"}) {
    unsetenv(name);
  }
  setenv("GSETTINGS_BACKEND", "memory", 1);
  LoopbackOnlyNetwork::install();
  testing::InitGoogleMock(&argc, argv);
  int status = 0;
  {
    TemporaryHome home;
    status = RUN_ALL_TESTS();
  }
  endWithoutStaticDestructors(status);
}
