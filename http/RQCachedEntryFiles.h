#pragma once
// Reading and writing the two files of a cached entry so that a reader never
// takes a damaged or half-written entry for a whole one.

#include <memory>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"

// The header field under which the cache keeps the stored body's length, so
// that a body cut short or altered on disk is noticed without reading it.
inline constexpr const char* RQCachedResponseBodyLengthHeader = "X-RQHTTPRequest-Body-Length";

// The stored headers, or nil when the file is missing, unreadable, not a
// dictionary or without the stored status code.
std::shared_ptr<NSDictionary> readCachedHeaders(const std::string& path);
// Whether the body file is as long as the headers say (true when they do not say).
bool bodyMatchesHeaders(const std::string& bodyPath, const NSDictionary& headers);
// Each replaces the file at `path` in one step, so it is never seen half written.
bool writeCachedFile(const NSData& contents, const std::string& path);
bool copyCachedFile(const std::string& source, const std::string& path);
