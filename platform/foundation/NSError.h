/*
 * Describes a failure by domain, code and a dictionary of details, from which the descriptive
 * texts and the underlying error are read under the keys declared here. Errors chain by holding
 * another error under NSUnderlyingErrorKey.
 */
#pragma once
// Errors with a domain, a code and user information.

#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"

// Lookups with these compare the characters, not the pointer.
extern const char* const NSLocalizedDescriptionKey;
extern const char* const NSLocalizedFailureReasonErrorKey;
extern const char* const NSLocalizedRecoverySuggestionErrorKey;
extern const char* const NSUnderlyingErrorKey;
extern const char* const NSURLErrorKey;
extern const char* const NSURLErrorFailingURLErrorKey;
extern const char* const NSURLErrorFailingURLStringErrorKey;
extern const char* const NSFilePathErrorKey;

class NSError : public NSObject {
 public:
  // A null dictionary becomes an empty one, so the methods can use userInfo_ without a check. The
  // dictionary passed in is shared, not copied.
  NSError(std::string domain, long long code, std::shared_ptr<NSDictionary> userInfo)
      : domain_(std::move(domain)), code_(code), userInfo_(userInfo ? std::move(userInfo) : NSDictionary::dictionary()) {}
  static std::shared_ptr<NSError> errorWithDomain(std::string domain, long long code,
                                                  std::shared_ptr<NSDictionary> userInfo = nullptr) {
    return std::make_shared<NSError>(std::move(domain), code, std::move(userInfo));
  }

  NS_DECLARE_CLASS(NSError)
  // Error Domain=<domain> Code=<code> "<localized description>" UserInfo={key=value, ...}
  std::string description() const override;
  bool isEqual(const NSObject* other) const override;

  const std::string& domain() const { return domain_; }
  long long code() const { return code_; }
  const std::shared_ptr<NSDictionary>& userInfo() const { return userInfo_; }
  // Without an entry for the description, a sentence is made from the domain and code.
  std::string localizedDescription() const;
  // Empty when the user information has no failure reason.
  std::string localizedFailureReason() const;
  // Null when the entry is absent or its value is not an NSError.
  std::shared_ptr<NSError> underlyingError() const;

 private:
  std::string domain_;
  long long code_;
  std::shared_ptr<NSDictionary> userInfo_;
};

using NSErrorPtr = std::shared_ptr<NSError>;
