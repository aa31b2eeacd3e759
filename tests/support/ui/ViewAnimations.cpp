/*
 * Both functions go to the shared ViewAnimator and keep no state here.
 */
#include "tests/support/ui/ViewAnimations.h"

#include "platform/ui/internal/ViewAnimator.h"

void finishAllAnimations() { ViewAnimator::shared().finishAll(); }

bool hasRunningAnimations() { return ViewAnimator::shared().hasRunning(); }
