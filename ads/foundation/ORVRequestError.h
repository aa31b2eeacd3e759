#pragma once
// The public errors of the ads client: domain "com.orvane.ads", codes 0 to 12.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"

extern const char* const ORVRequestErrorDomain;

enum ORVErrorCode : long long {
  kORVErrorInvalidRequest = 0,
  kORVErrorNoFill = 1,
  kORVErrorNetworkError = 2,
  kORVErrorServerError = 3,
  kORVErrorOSVersionTooLow = 4,
  kORVErrorTimeout = 5,
  kORVErrorInterstitialAlreadyUsed = 6,
  kORVErrorMediationDataError = 7,
  kORVErrorMediationAdapterError = 8,
  kORVErrorMediationNoFill = 9,
  kORVErrorMediationInvalidAdSize = 10,
  kORVErrorInternalError = 11,
  kORVErrorInvalidArgument = 12,
};

// What an invalid-request error needs of the ad request: its parameter
// dictionary, which is merged into the error's user information.
class ORVRequestParameterSource {
 public:
  virtual ~ORVRequestParameterSource() = default;
  virtual std::shared_ptr<NSDictionary> parameters() = 0;
};

class ORVRequestError : public NSError {
 public:
  // `underlyingError` is stored only when it is an error object.
  ORVRequestError(long long code, ORVRequestParameterSource* request, long long HTTPStatusCode,
                  const std::optional<std::string>& customMessage, const id& underlyingError);

  NS_DECLARE_CLASS(ORVRequestError)

  static std::shared_ptr<ORVRequestError> errorWithCode(long long code, ORVRequestParameterSource* request,
                                                        long long HTTPStatusCode,
                                                        const std::optional<std::string>& customMessage,
                                                        const id& underlyingError);
  static std::shared_ptr<ORVRequestError> errorWithCode(long long code, ORVRequestParameterSource* request,
                                                        long long HTTPStatusCode,
                                                        const std::optional<std::string>& customMessage);
  static std::shared_ptr<ORVRequestError> errorWithCode(long long code, ORVRequestParameterSource* request,
                                                        long long HTTPStatusCode);
  static std::shared_ptr<ORVRequestError> errorWithCode(long long code, ORVRequestParameterSource* request);
  static std::shared_ptr<ORVRequestError> errorWithCode(long long code, const std::string& customMessage);
  static std::shared_ptr<ORVRequestError> errorWithCode(long long code);
  // The message is the underlying object's own description text.
  static std::shared_ptr<ORVRequestError> errorWithCodeUnderlyingError(long long code, const id& underlyingError);

  // "Request Error: " and the code's text; codes outside 0 to 12 use code 0's.
  static std::string localizedStringForErrorCode(long long code);

 private:
  static std::shared_ptr<NSDictionary> makeUserInfo(long long code, ORVRequestParameterSource* request,
                                                    long long HTTPStatusCode,
                                                    const std::optional<std::string>& customMessage,
                                                    const id& underlyingError);
};
