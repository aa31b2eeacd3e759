#pragma once
// A stored response answers only requests like the one it was fetched for
// in the request header fields its "Vary" names. The entry keeps the
// values those fields had, under the name prefixed with
// "X-RQHTTPRequest-Vary-" (absent where the request had no such field).

#include "platform/foundation/NSDictionary.h"

// Adds the values of the request fields the response's "Vary" names to the
// headers about to be stored.
void recordVariedRequestFields(NSMutableDictionary& stored, const NSDictionary* requestHeaders);
// Whether the stored entry may answer a request with these fields. Never
// for "Vary: *", which says the answer depends on more than the request.
bool cachedVariantMatches(const NSDictionary& stored, const NSDictionary* requestHeaders);
