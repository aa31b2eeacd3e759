#pragma once
// Driving the main run loop from tests (on the main thread): run it until
// a condition holds, with a generous deadline instead of sleeps.

#include <functional>

#include "platform/foundation/NSRunLoop.h"

// Runs the main loop in the mode until the condition holds or the time-out
// passes; returns the condition's final value. The condition is checked at
// least every 10 ms, so it may depend on other threads without waking the
// loop. The time-out is a limit for a hang: it counts the time on the clock
// as the share of a core the program gets at the machine's load
// (CoreShare.h), so a busy machine gives the condition longer to hold.
bool runMainLoopUntil(const std::function<bool()>& condition, double timeoutSeconds = 10,
                      const NSRunLoopMode& mode = NSDefaultRunLoopMode);

// Runs the main loop in the mode for the given time.
void runMainLoopFor(double seconds, const NSRunLoopMode& mode = NSDefaultRunLoopMode);

// Runs the main loop until every action queued on it so far (by any thread,
// for the common modes) has run: what another thread handed to the main
// thread before this call, such as a finished request's report, has then
// arrived. Returns false only if the main loop hung.
bool runMainLoopThroughQueuedActions(double timeoutSeconds = 10);
