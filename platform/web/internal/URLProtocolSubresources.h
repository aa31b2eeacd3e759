#pragma once
// The registered URL protocols as the web processes' requests meet them:
// whether one claims a request, and the loading of a claimed one.

#include <functional>
#include <string>

#include "platform/web/internal/ClaimedSubresources.h"
#include "platform/web/internal/URLProtocolQueryWire.h"
#include "platform/web/internal/WebSubresourceInterception.h"

// Asks the registered classes on the calling thread; the internal address
// to load instead when one claims the request, else "".
std::string claimSubresource(const URLProtocolQuestion& question);

// Makes the claiming class's instance and starts it on a loading thread of
// its own; `answer` gets what it delivered, once, on the main thread.
void loadClaimedSubresource(ClaimedSubresource claim, std::function<void(SubresourceAnswer)> answer);
