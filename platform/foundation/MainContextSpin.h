#pragma once
// Waiting on the main thread for something the main loop delivers (a script
// result, a snapshot, a page load) without returning to the caller's caller.

#include <functional>

// Runs iterations of the default main context until `done` answers true or
// the time limit passes; answers whether `done` became true.
//
// Re-entrancy: every source of the default context may run meanwhile, so
// timers, web-view events and delegate calls can arrive before this returns,
// including calls that release the object that is waiting. Callers keep what
// they need alive across the wait.
bool spinMainContextUntil(const std::function<bool()>& done, double timeoutSeconds);
