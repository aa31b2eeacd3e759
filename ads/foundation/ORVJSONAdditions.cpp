/*
 * Converts between JSON text and objects through the platform serializer, reporting failures
 * through the caller's error pointer.
 */
#include "ads/foundation/ORVJSONAdditions.h"

#include "ads/foundation/ORVInternalError.h"
#include "platform/foundation/NSJSONSerialization.h"

id orv_decodedJSONObject(const std::string& text, NSErrorPtr* error) {
  return NSJSONSerialization::JSONObjectWithData(*NSData::dataWithString(text), NSJSONReadingAllowFragments, error);
}

std::optional<std::string> orv_JSONStringPretty(const NSDictionary& dictionary, bool pretty, NSErrorPtr* error) {
  // Checked first, so that an invalid object is reported as a private-domain error and never
  // reaches the serializer. The error pointer may be null here.
  if (!NSJSONSerialization::isValidJSONObject(&dictionary)) {
    if (error) *error = orv_errorWithCode(ORVInternalErrorInternal, "Invalid JSON object.");
    return std::nullopt;
  }
  auto data = NSJSONSerialization::dataWithJSONObject(&dictionary, pretty ? unsigned{NSJSONWritingPrettyPrinted} : 0u, error);
  if (!data) return std::nullopt;
  return data->toString();
}
