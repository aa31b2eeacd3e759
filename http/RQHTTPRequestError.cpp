/*
 * Builds the client's errors: the description goes under the localized description key, and the
 * underlying error's key is present only when such an error is given.
 */
#include "http/RQHTTPRequestError.h"

#include "platform/foundation/NSString.h"

const char* const RQHTTPRequestErrorDomain = "RQHTTPRequestErrorDomain";

NSErrorPtr RQHTTPRequestErrorMake(int code, const std::string& description, NSErrorPtr underlying) {
  auto info = std::make_shared<NSMutableDictionary>();
  info->setObjectForKey(NSStr(description), NSStr(NSLocalizedDescriptionKey));
  if (underlying) info->setObjectForKey(underlying, NSStr(NSUnderlyingErrorKey));
  return NSError::errorWithDomain(RQHTTPRequestErrorDomain, code, info);
}
