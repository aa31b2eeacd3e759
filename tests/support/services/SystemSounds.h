#pragma once
// How many system sounds this process has played so far.

#include <cstddef>

std::size_t playedSystemSoundCount();
