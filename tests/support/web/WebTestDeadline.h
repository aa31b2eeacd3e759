#pragma once
// How long a test waits for a web view to load a page or answer a script
// before it fails: long enough for a page under the sanitizers on a busy
// machine. The time a web process of the program takes to start is not
// counted: a start is no part of what the tests look at, and on a machine
// loaded several times over it can take longer than any page. The rest
// counts as the share of a core the program gets at the machine's load
// (tests/support/CoreShare.h): on a machine with twice as much to run as
// it has cores, a page has twice as long on the clock.

#include <functional>

inline constexpr double kDeadlineSeconds = 20.0;

// A web process still starting after this long counts as started: the wait
// then gives up on it within its deadline, as on any page that never loads.
inline constexpr double kWebProcessStartLimitSeconds = 300.0;

// Runs the main loop until the condition holds, and answers its last value:
// the deadline counts only the time while every web process of the program
// has started. The run loop's way, or by spinning the main context.
bool runMainLoopUntilInTime(const std::function<bool()>& condition, double deadlineSeconds = kDeadlineSeconds);
bool spinMainContextUntilInTime(const std::function<bool()>& condition, double deadlineSeconds = kDeadlineSeconds);

// Whether every web process of this program has started: it has loaded the
// program's web extension, which has connected back to the program, and so
// takes up the loads of its pages.
bool everyWebProcessHasStarted();
