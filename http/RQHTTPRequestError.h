#pragma once
// The HTTP client's error domain and codes.

#include <string>

#include "platform/foundation/NSError.h"

extern const char* const RQHTTPRequestErrorDomain;

enum RQNetworkErrorType : int {
  RQConnectionFailureErrorType = 1,
  RQRequestTimedOutErrorType = 2,
  RQAuthenticationErrorType = 3,
  RQRequestCancelledErrorType = 4,
  RQUnableToCreateRequestErrorType = 5,
  RQInternalErrorWhileBuildingRequestType = 6,
  RQInternalErrorWhileApplyingCredentialsType = 7,
  RQFileManagementError = 8,
  RQTooMuchRedirectionErrorType = 9,
  RQUnhandledExceptionError = 10,
  RQCompressionError = 11,
};

// An error of the client's domain with the description and, when given, the
// underlying error.
NSErrorPtr RQHTTPRequestErrorMake(int code, const std::string& description, NSErrorPtr underlying = nullptr);
