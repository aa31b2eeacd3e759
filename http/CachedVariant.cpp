/*
 * Keeps, inside a stored response's headers, the request values its "Vary" depended on, and later
 * compares them with a new request. Recording and matching take the field names from the same
 * stored "Vary" and build the record keys alike.
 */
#include "http/CachedVariant.h"

#include <optional>
#include <string>

#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSString.h"
#include "platform/net/HTTPFieldList.h"

namespace {

constexpr const char* kVariedFieldPrefix = "X-RQHTTPRequest-Vary-";

std::vector<std::string> variedFieldNames(const NSDictionary& responseHeaders) {
  auto vary = responseHeaders.objectForKey("Vary");
  return vary ? HTTPFieldListElements(vary->description()) : std::vector<std::string>{};
}

// Request field names are compared without regard to case, as HTTP does.
std::optional<std::string> requestFieldValue(const NSDictionary* requestHeaders, const std::string& name) {
  if (!requestHeaders) return std::nullopt;
  for (const auto& entry : *requestHeaders) {
    if (asciiCaseInsensitiveEquals(entry.key->description(), name)) return entry.value->description();
  }
  return std::nullopt;
}

// Lowercasing lets "Accept" and "accept" share the key "X-RQHTTPRequest-Vary-accept".
std::string recordName(const std::string& fieldName) { return kVariedFieldPrefix + asciiLowercased(fieldName); }

}  // namespace

void recordVariedRequestFields(NSMutableDictionary& stored, const NSDictionary* requestHeaders) {
  // The names are a separate vector, so adding to the dictionary does not disturb the loop.
  for (const auto& name : variedFieldNames(stored)) {
    if (name == "*") continue;
    if (auto value = requestFieldValue(requestHeaders, name)) stored.setObjectForKey(NSStr(*value), recordName(name));
  }
}

bool cachedVariantMatches(const NSDictionary& stored, const NSDictionary* requestHeaders) {
  for (const auto& name : variedFieldNames(stored)) {
    if (name == "*") return false;
    auto kept = stored.objectForKey(recordName(name));
    auto sent = requestFieldValue(requestHeaders, name);
    // A kept value needs an equal one now: "en" refuses both "fr" and no field. With nothing kept,
    // the request must not send the field either.
    if (kept ? !sent || *sent != kept->description() : sent.has_value()) return false;
  }
  return true;
}
