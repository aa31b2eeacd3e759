#pragma once
// The client's early activities, once per process, in this order: the MRAID
// interceptor is allowed, so that it is in place before the first ad page
// loads; then the registry of mediation adapter classes is built. They run
// when the host's launch has finished, or at the first slot or request if
// that comes first.

// Hands the activities to the application record (which runs them from its
// launch handler); every program with a slot or a request has this done
// while it starts, as this file is linked with them.
void ORVInstallEarlyActivities();

// Installs them and runs them, unless they already ran.
void ORVRunEarlyActivities();
