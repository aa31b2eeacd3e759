// Every test binary runs in a fresh temporary application home, so user
// defaults, caches and documents start empty and nothing leaks between runs,
// and reaches nothing beyond the loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/LoopbackOnlyNetwork.h"
#include "tests/support/TemporaryHome.h"

int main(int argc, char** argv) {
  LoopbackOnlyNetwork::install();
  testing::InitGoogleMock(&argc, argv);
  TemporaryHome home;
  return RUN_ALL_TESTS();
}
