#pragma once

#include <functional>

// Seconds on the steady clock, for timing steps against each other.
double now();

// Runs the main run loop until the condition holds or the seconds have passed.
// The observer, if any, is asked after every turn, so what it sees is timed to
// the turn.
void runMainLoopUntil(const std::function<bool()>& condition, double seconds,
                      const std::function<void()>& observer = {});
