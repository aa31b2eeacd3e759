#pragma once

#include <functional>

// Runs the main run loop until the condition holds or the seconds have passed.
void runMainLoopUntil(const std::function<bool()>& condition, double seconds);
