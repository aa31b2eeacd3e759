#pragma once
// How many system sounds this process has played, whether or not a bell
// could ring for them. Any thread.

#include <cstddef>

class PlayedSystemSounds {
 public:
  static void countOne();
  static std::size_t count();
};
