#pragma once
// Errors of the client's private domain, and plain errors of any domain that
// carry one description under both the description and failure-reason keys.

#include <optional>
#include <string>

#include "platform/foundation/NSError.h"

extern const char* const ORVInternalErrorDomain;

enum ORVInternalErrorCode : long long {
  ORVInternalErrorFileRead = 1,
  ORVInternalErrorInternal = 2,
  ORVInternalErrorInvalidArgument = 3,
};

// An error without a description has no user information at all.
NSErrorPtr orv_errorWithDomain(const std::string& domain, long long code,
                               const std::optional<std::string>& description);
NSErrorPtr orv_errorWithCode(long long code, const std::optional<std::string>& description);
// The private domain's text of a code; nothing for codes other than 1 to 3.
std::optional<std::string> orv_localizedDescriptionForErrorCode(long long code);
