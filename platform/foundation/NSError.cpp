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

namespace {
// Underlying errors are written into the same text: an error at the end of
// a long chain (a parser's trace of a deeply nested failure) costs its own
// length, not that length again for every error above it.
void appendDescription(const NSError& error, std::string& out) {
  out += "Error Domain=";
  out += error.domain();
  out += " Code=";
  out += std::to_string(error.code());
  out += " \"";
  out += error.localizedDescription();
  out += "\" UserInfo={";
  bool first = true;
  for (const auto& entry : *error.userInfo()) {
    if (!first) out += ", ";
    first = false;
    out += entry.key ? entry.key->description() : "(null)";
    out += '=';
    if (auto* underlying = dynamic_cast<const NSError*>(entry.value.get())) {
      appendDescription(*underlying, out);
    } else {
      out += entry.value ? entry.value->description() : "(null)";
    }
  }
  out += '}';
}
}  // namespace

std::string NSError::description() const {
  std::string out;
  appendDescription(*this, out);
  return out;
}

bool NSError::isEqual(const NSObject* other) const {
  auto* error = dynamic_cast<const NSError*>(other);
  return error && error->domain_ == domain_ && error->code_ == code_ && error->userInfo_->isEqual(userInfo_.get());
}
