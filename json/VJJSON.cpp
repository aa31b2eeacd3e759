/*
 * Puts one parser and one writer behind a single object. The shorter overloads lead to the two
 * that take allowScalar; these choose the codec's call and, when it returns nothing, have
 * recordFailure copy the codec's trace and fill the caller's slot.
 */
#include "json/VJJSON.h"

VJJSON::VJJSON() : jsonParser(std::make_shared<VJJsonParser>()), jsonWriter(std::make_shared<VJJsonWriter>()) {
  setMaxDepth(kDefaultMaxDepth);
}

std::uint64_t VJJSON::maxDepth() const { return jsonParser->maxDepth(); }

void VJJSON::setMaxDepth(std::uint64_t maxDepth) {
  // The limit inherited from VJJsonBase stays untouched, since this object opens no containers
  // itself.
  jsonParser->setMaxDepth(maxDepth);
  jsonWriter->setMaxDepth(maxDepth);
}

void VJJSON::recordFailure(const VJJsonBase& source, NSErrorPtr* error) {
  auto trace = source.errorTrace();
  // The copy is needed because errorTrace() hands out an NSArray, while replaceErrorTrace takes
  // ownership of a mutable one.
  replaceErrorTrace(trace ? trace->mutableCopy() : nullptr);
  // The last error is the outermost. Without a trace the caller's slot keeps what it held.
  if (error && trace) *error = std::dynamic_pointer_cast<NSError>(trace->lastObject());
}

id VJJSON::objectWithString(const NSString* string) { return objectWithString(string, false, nullptr); }

id VJJSON::objectWithString(const NSString* string, bool allowScalar, NSErrorPtr* error) {
  // Without allowScalar a text such as 12 is refused, though it is a valid fragment.
  id value = allowScalar ? jsonParser->fragmentWithString(string) : jsonParser->objectWithString(string);
  if (!value) recordFailure(*jsonParser, error);
  return value;
}

id VJJSON::fragmentWithString(const NSString* string, NSErrorPtr* error) {
  return objectWithString(string, true, error);
}

id VJJSON::objectWithString(const NSString* string, NSErrorPtr* error) {
  return objectWithString(string, false, error);
}

std::shared_ptr<NSString> VJJSON::stringWithObject(const NSObject* value) {
  return stringWithObject(value, false, nullptr);
}

std::shared_ptr<NSString> VJJSON::stringWithObject(const NSObject* value, bool allowScalar, NSErrorPtr* error) {
  auto text = allowScalar ? jsonWriter->stringWithFragment(value) : jsonWriter->stringWithObject(value);
  if (!text) recordFailure(*jsonWriter, error);
  return text;
}

std::shared_ptr<NSString> VJJSON::stringWithFragment(const NSObject* value, NSErrorPtr* error) {
  return stringWithObject(value, true, error);
}

std::shared_ptr<NSString> VJJSON::stringWithObject(const NSObject* value, NSErrorPtr* error) {
  return stringWithObject(value, false, error);
}
