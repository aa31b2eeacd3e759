/*
 * Keeps a process-wide atomic counter, so concurrent calls lose no increment.
 */
#include "platform/services/internal/PlayedSystemSounds.h"

#include <atomic>

namespace {
std::atomic<std::size_t> played{0};
}  // namespace

void PlayedSystemSounds::countOne() { ++played; }

std::size_t PlayedSystemSounds::count() { return played.load(); }
