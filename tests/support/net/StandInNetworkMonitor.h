#pragma once
// Makes the network monitor that GIO hands out one whose availability and
// metering a test sets, so the monitor's own road (its properties and
// signals) is what the reachability flags are read from. It starts out
// available and not metered.

// Must come before anything in the process asks GIO for its monitor;
// false when one was already made.
bool installStandInNetworkMonitor();
// Changes availability and emits "network-changed", as a monitor does.
void setStandInNetworkAvailable(bool available);
// Changes metering and announces only the property, as a monitor does.
void setStandInNetworkMetered(bool metered);
