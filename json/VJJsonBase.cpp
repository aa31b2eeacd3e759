/*
 * Keeps the error trace and the nesting count for the parser, the writer and the facade. Errors
 * are added from the first cause outwards, each linked to the one before, and each change of the
 * trace is announced to observers of its key.
 */
#include "json/VJJsonBase.h"

#include "platform/foundation/NSString.h"

const char* const VJJsonErrorDomain = "org.velmora.JSON.ErrorDomain";

namespace {
const char* const kErrorTraceKey = "errorTrace";
}

// A constructor cannot reach a subclass's override, so subclasses that forward
// the limit elsewhere (the facade) apply the default once they are built.
VJJsonBase::VJJsonBase() = default;

void VJJsonBase::addErrorWithCode(unsigned code, const std::string& description) {
  auto userInfo = NSMutableDictionary::dictionaryWithCapacity(2);
  userInfo->setObjectForKey(NSStr(description), NSLocalizedDescriptionKey);
  // Read before the new error is appended, while the last object is still the previous error.
  if (errorTrace_ && errorTrace_->count() > 0) {
    userInfo->setObjectForKey(errorTrace_->lastObject(), NSUnderlyingErrorKey);
  }
  auto error = NSError::errorWithDomain(VJJsonErrorDomain, code, userInfo);
  // Making the array and appending to it fall within one announced change.
  willChangeValueForKey(kErrorTraceKey);
  if (!errorTrace_) errorTrace_ = NSMutableArray::array();
  errorTrace_->addObject(error);
  didChangeValueForKey(kErrorTraceKey);
}

void VJJsonBase::clearErrorTrace() { replaceErrorTrace(nullptr); }

void VJJsonBase::replaceErrorTrace(std::shared_ptr<NSMutableArray> trace) {
  willChangeValueForKey(kErrorTraceKey);
  errorTrace_ = std::move(trace);
  didChangeValueForKey(kErrorTraceKey);
}

id VJJsonBase::valueForKey(const std::string& key) const {
  if (key == kErrorTraceKey) return errorTrace_;
  return NSObject::valueForKey(key);
}

bool VJJsonBase::enterContainer() {
  ++depth;
  // With a limit of 2 the third open container fails. The count stays raised then; the parser sets
  // it back to 0 when its next read starts.
  if (maxDepth_ != 0 && depth > maxDepth_) {
    addErrorWithCode(VJJsonErrorNestedTooDeep, "Nested too deep");
    return false;
  }
  return true;
}
