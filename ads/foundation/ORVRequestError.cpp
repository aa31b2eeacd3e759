/*
 * Builds the error objects the ads client hands out, each with a code, a message and optional
 * extras. The shorter factory overloads fill in defaults and forward until the five-argument one
 * constructs the object, whose constructor has makeUserInfo assemble the dictionary. The message
 * is the caller's own text if given, otherwise the text for the code from a fixed table, except
 * that the one for a too-old system is composed at run time.
 */
#include "ads/foundation/ORVRequestError.h"

#include <array>
#include <mutex>

#include "ads/foundation/ORVDevice.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSString.h"
#include "platform/net/NSURLResponse.h"

const char* const ORVRequestErrorDomain = "com.orvane.ads";

namespace {

// Indexed by error code, so the order must follow ORVErrorCode: entry 1 belongs to
// kORVErrorNoFill. A new code needs an entry at its own position, or it falls back to entry 0.
const std::array<const char*, 13> kCodeTexts = {
    "Invalid ad request parameter(s). Check the Xcode console for details.",
    "No ad to show.",
    "A network error occurred.",
    "Server error processing the request.",
    nullptr,  // built from the running system's version
    "The Orvane Ad request was unable to be fulfilled before a timeout occurred.",
    "Will not send request because interstitial object has been used.",
    "The mediation response was invalid.",
    "Cannot find an ad network adapter for mediation.",
    "No ad to show from all configured ad networks.",
    "Incompatible ad type requested.",
    "Internal error.",
    "Invalid argument.",
};

const std::string& osVersionTooLowText() {
  static std::once_flag once;
  static std::string text;
  // Runs once per process even when threads race here; later calls return the finished text.
  std::call_once(once, [] {
    long long major = 0, minor = 0, bugFix = 0;
    ORVDevice::getOSMajor(&major, &minor, &bugFix);
    text = stringWithFormat("This device's OS is %ld.%ld.%ld.It is below the minimum of %ld.%ld.", major, minor,
                            bugFix, 5, 0);
  });
  return text;
}

}  // namespace

std::string ORVRequestError::localizedStringForErrorCode(long long code) {
  const std::string& osText = osVersionTooLowText();
  auto index = static_cast<unsigned long long>(code);
  // A negative code became a huge unsigned value above, so this one test catches both ends: -1 and
  // 13 both use entry 0.
  if (index >= kCodeTexts.size()) index = 0;
  // Code 4 must not reach the table, where its entry is null and can't make a string.
  std::string text = index == kORVErrorOSVersionTooLow ? osText : kCodeTexts[index];
  if (text.empty()) text = kCodeTexts[0];
  return stringWithFormat("Request Error: %@", text);
}

// Static, because it runs before the NSError base that receives its result is constructed.
std::shared_ptr<NSDictionary> ORVRequestError::makeUserInfo(long long code, ORVRequestParameterSource* request,
                                                            long long HTTPStatusCode,
                                                            const std::optional<std::string>& customMessage,
                                                            const id& underlyingError) {
  auto info = NSMutableDictionary::dictionary();
  // An empty custom message still counts as given; only an absent one selects the code's text.
  auto message = NSStr(customMessage ? *customMessage : localizedStringForErrorCode(code));
  info->setObjectForKey(message, NSLocalizedDescriptionKey);
  info->setObjectForKey(message, NSLocalizedFailureReasonErrorKey);
  if (isKindOf<NSError>(underlyingError)) info->setObjectForKey(underlyingError, NSUnderlyingErrorKey);
  if (code == kORVErrorInvalidRequest && request) {
    // Merged after the messages, so a request parameter under the same key replaces them;
    // HttpStatus is added later and wins over a parameter of that name.
    if (auto parameters = request->parameters()) info->addEntriesFromDictionary(*parameters);
  }
  // Zero, which the shorter overloads pass, means no HTTP status to report; 404 gives "HTTP status
  // 404: " and the platform's text for it.
  if (HTTPStatusCode >= 1) {
    info->setObjectForKey(NSStr(stringWithFormat("HTTP status %ld: %@", HTTPStatusCode,
                                                 NSHTTPURLResponse::localizedStringForStatusCode(
                                                     static_cast<int>(HTTPStatusCode)))),
                          "HttpStatus");
  }
  return info->copy();
}

ORVRequestError::ORVRequestError(long long code, ORVRequestParameterSource* request, long long HTTPStatusCode,
                                 const std::optional<std::string>& customMessage, const id& underlyingError)
    : NSError(ORVRequestErrorDomain, code, makeUserInfo(code, request, HTTPStatusCode, customMessage, underlyingError)) {}

std::shared_ptr<ORVRequestError> ORVRequestError::errorWithCode(long long code, ORVRequestParameterSource* request,
                                                                long long HTTPStatusCode,
                                                                const std::optional<std::string>& customMessage,
                                                                const id& underlyingError) {
  return std::make_shared<ORVRequestError>(code, request, HTTPStatusCode, customMessage, underlyingError);
}

std::shared_ptr<ORVRequestError> ORVRequestError::errorWithCode(long long code, ORVRequestParameterSource* request,
                                                                long long HTTPStatusCode,
                                                                const std::optional<std::string>& customMessage) {
  return errorWithCode(code, request, HTTPStatusCode, customMessage, nullptr);
}

std::shared_ptr<ORVRequestError> ORVRequestError::errorWithCode(long long code, ORVRequestParameterSource* request,
                                                                long long HTTPStatusCode) {
  return errorWithCode(code, request, HTTPStatusCode, std::nullopt);
}

std::shared_ptr<ORVRequestError> ORVRequestError::errorWithCode(long long code, ORVRequestParameterSource* request) {
  return errorWithCode(code, request, 0);
}

std::shared_ptr<ORVRequestError> ORVRequestError::errorWithCode(long long code, const std::string& customMessage) {
  return errorWithCode(code, nullptr, 0, customMessage);
}

std::shared_ptr<ORVRequestError> ORVRequestError::errorWithCode(long long code) {
  return errorWithCode(code, nullptr, 0);
}

std::shared_ptr<ORVRequestError> ORVRequestError::errorWithCodeUnderlyingError(long long code,
                                                                               const id& underlyingError) {
  // Stays unset for a null object, so the code's own text is used. An object that isn't an error
  // lends its description here, though makeUserInfo won't store the object.
  std::optional<std::string> message;
  if (auto error = as<NSError>(underlyingError)) {
    message = error->localizedDescription();
  } else if (underlyingError) {
    message = underlyingError->description();
  }
  return errorWithCode(code, nullptr, 0, message, underlyingError);
}
