#pragma once
// How much of a server's answer the ads client is willing to hold. Ads,
// pings and scripts are small; a larger body is a broken or hostile server,
// and keeping it would only exhaust memory or the caches folder.

#include <cstddef>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"

inline constexpr std::size_t kORVMaximumResponseBodyLength = 8 * 1024 * 1024;

// NSURLErrorDomain's data-length-exceeds-maximum error for the URL.
NSErrorPtr ORVResponseTooLargeError(const NSURLPtr& url);
