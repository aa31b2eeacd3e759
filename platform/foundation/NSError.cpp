#include "platform/foundation/NSError.h"

const char* const NSLocalizedDescriptionKey = "NSLocalizedDescription";
const char* const NSLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";
const char* const NSLocalizedRecoverySuggestionErrorKey = "NSLocalizedRecoverySuggestion";
const char* const NSUnderlyingErrorKey = "NSUnderlyingError";
const char* const NSURLErrorKey = "NSURL";
const char* const NSURLErrorFailingURLErrorKey = "NSErrorFailingURLKey";
const char* const NSURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";
const char* const NSFilePathErrorKey = "NSFilePath";

std::string NSError::localizedDescription() const {
  if (id text = userInfo_->objectForKey(NSLocalizedDescriptionKey)) return text->description();
  return "The operation couldn\u2019t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

std::string NSError::localizedFailureReason() const {
  id text = userInfo_->objectForKey(NSLocalizedFailureReasonErrorKey);
  return text ? text->description() : std::string();
}

std::shared_ptr<NSError> NSError::underlyingError() const {
  return std::dynamic_pointer_cast<NSError>(userInfo_->objectForKey(NSUnderlyingErrorKey));
}

std::string NSError::description() const {
  std::string out = "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription() +
                    "\" UserInfo={";
  bool first = true;
  for (const auto& entry : *userInfo_) {
    if (!first) out += ", ";
    first = false;
    out += (entry.key ? entry.key->description() : "(null)") + "=" +
           (entry.value ? entry.value->description() : "(null)");
  }
  return out + "}";
}

bool NSError::isEqual(const NSObject* other) const {
  auto* error = dynamic_cast<const NSError*>(other);
  return error && error->domain_ == domain_ && error->code_ == code_ && error->userInfo_->isEqual(userInfo_.get());
}
