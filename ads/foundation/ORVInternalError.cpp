/*
 * Builds error objects and looks up fixed texts for the private codes. The two are not linked: an
 * error made from a code carries only the description its caller passes in, so code 3 without one
 * has no text, although the lookup knows "Invalid argument."
 */
#include "ads/foundation/ORVInternalError.h"

#include "platform/foundation/NSString.h"

const char* const ORVInternalErrorDomain = "com.orvane.ads.private";

NSErrorPtr orv_errorWithDomain(const std::string& domain, long long code,
                               const std::optional<std::string>& description) {
  // Stays null unless there is a description; an empty but present description still creates the
  // dictionary.
  std::shared_ptr<NSDictionary> userInfo;
  if (description) {
    auto text = NSStr(*description);
    userInfo = NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, text}, {NSLocalizedFailureReasonErrorKey, text}});
  }
  return NSError::errorWithDomain(domain, code, userInfo);
}

NSErrorPtr orv_errorWithCode(long long code, const std::optional<std::string>& description) {
  return orv_errorWithDomain(ORVInternalErrorDomain, code, description);
}

std::optional<std::string> orv_localizedDescriptionForErrorCode(long long code) {
  switch (code) {
    case ORVInternalErrorFileRead:
      return "File could not be read.";
    case ORVInternalErrorInternal:
      return "Internal error.";
    case ORVInternalErrorInvalidArgument:
      return "Invalid argument.";
    default:
      return std::nullopt;
  }
}
