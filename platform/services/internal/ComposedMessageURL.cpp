#include "platform/services/internal/ComposedMessageURL.h"

#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSPercentEncoding.h"

namespace {

constexpr std::string_view kUnreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

std::string encoded(const std::string& text, std::string_view alsoAllowed = {}) {
  auto allowed =
      NSCharacterSet::characterSetWithCharactersInString(std::string(kUnreserved) + std::string(alsoAllowed));
  return stringByAddingPercentEncodingWithAllowedCharacters(text, *allowed);
}

// Each address encoded on its own, so that the commas between them are the
// only unencoded ones. "@" stays readable everywhere; "+" (an international
// prefix, a mail tag) only before the query, where no reader takes it for a
// blank.
constexpr std::string_view kBeforeQuery = "@+";
constexpr std::string_view kInQuery = "@";

std::string addressList(const std::vector<std::string>& addresses, std::string_view alsoAllowed) {
  std::string list;
  for (const auto& address : addresses) {
    if (address.empty()) continue;
    if (!list.empty()) list += ',';
    list += encoded(address, alsoAllowed);
  }
  return list;
}

void appendField(std::string& query, const char* name, const std::string& encodedValue) {
  if (encodedValue.empty()) return;
  query += query.empty() ? '?' : '&';
  query += name;
  query += '=';
  query += encodedValue;
}

}  // namespace

NSURLPtr mailtoURL(const MailMessage& message) {
  std::string query;
  appendField(query, "cc", addressList(message.ccRecipients, kInQuery));
  appendField(query, "bcc", addressList(message.bccRecipients, kInQuery));
  appendField(query, "subject", encoded(message.subject));
  appendField(query, "body", encoded(message.body));
  return NSURL::URLWithString("mailto:" + addressList(message.toRecipients, kBeforeQuery) + query);
}

NSURLPtr smsURL(const std::vector<std::string>& recipients, const std::string& body) {
  std::string query;
  appendField(query, "body", encoded(body));
  return NSURL::URLWithString("sms:" + addressList(recipients, kBeforeQuery) + query);
}
