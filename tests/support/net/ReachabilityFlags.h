#pragma once
// Stands a source of reachability flags in for the machine's network
// monitor: every target asks it from then on, and scheduled targets are
// evaluated again at once. None puts the monitor back. After changing its
// answers, a source has the scheduled targets told with
// SCNetworkReachabilityFlagsChanged.

#include <memory>

#include "platform/net/internal/ReachabilityFlagsSource.h"

void setReachabilityFlagsSource(std::shared_ptr<ReachabilityFlagsSource> source);
