#pragma once
// How much of a core a runnable thread of this program gets on a busy
// machine, so that a test's limit for a hang can count the time the test
// could actually run rather than the time on the clock.

// The cores this program may run on over the machine's one-minute load
// average, at most 1 (and 1 when the load cannot be read).
double shareOfACoreNow();
