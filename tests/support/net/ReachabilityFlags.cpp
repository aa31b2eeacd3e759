/*
 * Moves the caller's shared pointer on to ReachabilityFlagsSource, which does the replacing.
 */
#include "tests/support/net/ReachabilityFlags.h"

void setReachabilityFlagsSource(std::shared_ptr<ReachabilityFlagsSource> source) {
  ReachabilityFlagsSource::replace(std::move(source));
}
