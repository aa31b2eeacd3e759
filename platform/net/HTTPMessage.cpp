/*
 * Builds request and response messages and settles the spelling of received names.
 * requestMessage() answers arguments it refuses with a null pointer, while responseMessage() takes
 * what it is given and passes the names through normalisedHeaderName(). Fields set on a message
 * later keep the caller's spelling.
 */
#include "platform/net/HTTPMessage.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/CaseMapping.h"

namespace {
// Fields whose names clients look up letter for letter.
const char* const kKnownNames[] = {
    "Accept-Ranges", "Age", "Allow", "Cache-Control", "Connection", "Content-Disposition", "Content-Encoding",
    "Content-Language", "Content-Length", "Content-Location", "Content-MD5", "Content-Range", "Content-Type",
    "Date", "Etag", "Expires", "Keep-Alive", "Last-Modified", "Location", "Pragma", "Proxy-Authenticate",
    "Proxy-Connection", "Retry-After", "Server", "Set-Cookie", "Transfer-Encoding", "Vary", "Via",
    "WWW-Authenticate",
};

// A name without letters counts as unmixed too; recasing it changes nothing.
bool hasNoMixedCase(std::string_view name) {
  bool lower = std::any_of(name.begin(), name.end(), [](unsigned char c) { return std::islower(c); });
  bool upper = std::any_of(name.begin(), name.end(), [](unsigned char c) { return std::isupper(c); });
  return !(lower && upper);
}
}  // namespace

std::string normalisedHeaderName(std::string_view name) {
  // The table goes first because its spellings can differ from the word rule: "content-md5"
  // becomes "Content-MD5", where the rule would give "Content-Md5".
  for (const char* known : kKnownNames) {
    if (equalsIgnoringCase(name, known)) return known;
  }
  std::string result(name);
  if (!hasNoMixedCase(name)) return result;
  bool wordStart = true;
  for (char& c : result) {
    c = wordStart ? asciiUppercase(c) : asciiLowercase(c);
    wordStart = c == '-';
  }
  return result;
}

std::shared_ptr<HTTPMessage> HTTPMessage::requestMessage(std::string method, NSURLPtr url, std::string version) {
  if (!url || method.empty() || (version != kHTTPVersion1_0 && version != kHTTPVersion1_1)) return nullptr;
  std::shared_ptr<HTTPMessage> message(new HTTPMessage());
  message->isRequest_ = true;
  message->method_ = std::move(method);
  message->url_ = std::move(url);
  message->version_ = std::move(version);
  return message;
}

std::shared_ptr<HTTPMessage> HTTPMessage::responseMessage(int statusCode, std::string statusLine, std::string version,
                                                          const HTTPHeaderFields& receivedFields) {
  std::shared_ptr<HTTPMessage> message(new HTTPMessage());
  message->statusCode_ = statusCode;
  message->statusLine_ = std::move(statusLine);
  message->version_ = std::move(version);
  // Names are normalised before add() compares and joins them, and the first of several equal
  // names fixes the field's place.
  for (const auto& [name, value] : receivedFields.fields()) message->fields_.add(normalisedHeaderName(name), value);
  return message;
}

void HTTPMessage::setHeaderFieldValue(std::string_view name, std::optional<std::string_view> value) {
  // A missing value leaves the field as it was; an empty one is stored as an empty string.
  if (!value) return;
  fields_.set(name, *value);
}
