/*
 * Reads the count that the platform's PlayedSystemSounds keeps.
 */
#include "tests/support/services/SystemSounds.h"

#include "platform/services/internal/PlayedSystemSounds.h"

std::size_t playedSystemSoundCount() { return PlayedSystemSounds::count(); }
