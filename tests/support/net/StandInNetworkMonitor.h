#pragma once
// Makes the network monitor that GIO hands out one whose availability and
// metering a test sets, so the monitor's own road (its properties and
// signals) is what the reachability flags are read from. It starts out
// available and not metered.

// GIO makes one monitor per process, on first use: a program that links
// this file has the stand-in made before its first test, so whichever test
// asks first, every test meets the stand-in. Puts it back in its starting
// state; false when the process's monitor is another one.
bool installStandInNetworkMonitor();
// Changes availability and emits "network-changed", as a monitor does.
void setStandInNetworkAvailable(bool available);
// Changes metering and announces only the property, as a monitor does.
void setStandInNetworkMetered(bool metered);
