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
// Underlying errors are written into the same text, a few levels of them and
// then the first cause: a trace of chained errors (a parser that gave up deep
// in a document) is logged in a length that grows with its errors, not with
// their square, and a chain of any length is described without a call per
// level.
constexpr int kDescribedUnderlyingLevels = 3;

void appendDescription(const NSError& error, std::string& out, int underlyingLevelsLeft);

void appendUnderlyingDescription(const NSError& underlying, std::string& out, int levelsLeft) {
  if (levelsLeft > 0) {
    appendDescription(underlying, out, levelsLeft - 1);
    return;
  }
  std::shared_ptr<NSError> firstCause;
  std::size_t skipped = 0;
  for (auto below = underlying.underlyingError(); below; below = below->underlyingError()) {
    firstCause = below;
    ++skipped;
  }
  if (!firstCause) {
    appendDescription(underlying, out, 0);
    return;
  }
  out += "(" + std::to_string(skipped) + " more underlying errors, the first cause:) ";
  appendDescription(*firstCause, out, 0);
}

void appendDescription(const NSError& error, std::string& out, int underlyingLevelsLeft) {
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
      appendUnderlyingDescription(*underlying, out, underlyingLevelsLeft);
    } else {
      out += entry.value ? entry.value->description() : "(null)";
    }
  }
  out += '}';
}
}  // namespace

std::string NSError::description() const {
  std::string out;
  appendDescription(*this, out, kDescribedUnderlyingLevels);
  return out;
}

bool NSError::isEqual(const NSObject* other) const {
  auto* error = dynamic_cast<const NSError*>(other);
  return error && error->domain_ == domain_ && error->code_ == code_ && error->userInfo_->isEqual(userInfo_.get());
}
