#pragma once
// The validator of the response a kept part of a download came from. It is
// kept in a small file beside the part, so that whichever request resumes
// the part, in this run or a later one, asks the server for the rest only
// while the resource is still the one the part belongs to ("If-Range").

#include <string>

#include "platform/foundation/NSDictionary.h"

// The response's strong entity tag, else its Last-Modified date; empty when
// it has neither (a weak tag does not vouch for the bytes).
std::string resumeValidatorOfResponse(const NSDictionary& responseHeaders);

// Records the validator for the part at `partPath`, or forgets the one
// recorded when `validator` is empty.
void recordPartValidator(const std::string& partPath, const std::string& validator);
// Empty when none is recorded.
std::string partValidator(const std::string& partPath);
void forgetPartValidator(const std::string& partPath);
