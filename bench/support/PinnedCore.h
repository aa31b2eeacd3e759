#pragma once
// Keeps the process on one processor core, so that two sides timed against
// each other run on the same core, and threads started afterwards inherit
// it. Answers the core, or -1 when the process could not be pinned.

int pinToOneCore();
