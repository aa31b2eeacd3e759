#pragma once
// The view animations of the main run loop, seen and ended from tests.

// Ends every pending animation now, as if its time had passed, running the
// completions (and any animations they start) in order. Main thread.
void finishAllAnimations();

// Whether some animation is still running.
bool hasRunningAnimations();
