/*
 * Edits, reads and compares URLs mostly as text. The query readers share split, whose exact part
 * count decides what is a valid pair, and the host and scheme comparisons share equalText. Input
 * that does not fit, such as a missing query or a short path, gives an empty result instead of an
 * error.
 */
#include "ads/foundation/ORVURLAdditions.h"

#include "ads/foundation/ORVServerHosts.h"
#include "ads/foundation/ORVStringAdditions.h"
#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSPercentEncoding.h"

namespace {

// Keeps empty pieces: "a=" gives "a" and "", "a=b=c" gives three parts, and empty text gives one
// empty part. The pieces are views, so the text must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// An absent value equals nothing, not even an empty string.
bool equalText(const std::optional<std::string>& value, std::string_view other, bool caseSensitive) {
  if (!value) return false;
  if (caseSensitive) return *value == other;
  return asciiCaseInsensitiveEquals(*value, other);
}

}  // namespace

NSURLPtr orv_appendQueryParameters(const NSURL& url, const NSDictionary& parameters) {
  std::string text = url.absoluteString();
  auto query = url.query();
  std::string separator = query && !query->empty() ? "&" : "?";
  std::string tail;
  // Everything from the first "&adurl=" is cut off and put back after the new pairs. With b=2,
  // "p?a=1&adurl=x" becomes "p?a=1&b=2&adurl=x". The separator was chosen before the cut, from the
  // original query.
  if (auto at = text.find("&adurl="); at != std::string::npos) {
    tail = text.substr(at);
    text.erase(at);
  }
  for (const auto& entry : parameters) {
    text += separator;
    separator = "&";
    text += entry.key ? entry.key->description() : "";
    std::string value = orv_stringByEscapingAsURLParameter(entry.value ? entry.value->description() : "");
    if (!value.empty()) {
      text += '=';
      text += value;
    }
  }
  text += tail;
  return NSURL::URLWithString(text);
}

NSURLPtr orv_appendQueryValue(const NSURL& url, const std::optional<std::string>& value, const std::string& key) {
  return orv_appendQueryParameters(url, *NSDictionary::withStringKeys({{key, NSStr(value.value_or(""))}}));
}

std::optional<std::string> orv_parameterValueForKey(const NSURL& url, std::string_view key) {
  auto query = url.query();
  if (!query) return std::nullopt;
  for (std::string_view piece : split(*query, '&')) {
    auto parts = split(piece, '=');
    // "k=" matches with an empty value, while "k" and "k=a=b" have one and three parts and are
    // passed over; the search then goes on to later pairs. The value is not percent-decoded.
    if (parts.size() == 2 && parts[0] == key) return std::string(parts[1]);
  }
  return std::nullopt;
}

std::shared_ptr<NSDictionary> orv_dictionaryFromQueryParametersAndConvertKeysToLowercase(const NSURL& url,
                                                                                          bool lowercaseKeys) {
  auto result = NSMutableDictionary::dictionary();
  auto query = url.query();
  if (!query) return result;
  std::string_view rest = *query;
  while (!rest.empty()) {
    std::size_t end = rest.find_first_of("&;");
    std::string_view piece = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    while (!rest.empty() && (rest.front() == '&' || rest.front() == ';')) rest.remove_prefix(1);
    auto parts = split(piece, '=');
    if (parts.size() != 2) continue;
    auto key = stringByReplacingPercentEscapes(parts[0]);
    auto value = stringByReplacingPercentEscapes(parts[1]);
    // A pair whose key or value cannot be decoded is dropped and the rest are still read.
    if (!key || !value) continue;
    // Lowercasing can make keys collide: "A=1&a=2" leaves only a=2.
    result->setObjectForKey(NSStr(*value), lowercaseKeys ? asciiLowercased(*key) : *key);
  }
  return result;
}

std::optional<std::string> orv_impressionTicket(const NSURL& url) {
  auto components = url.pathComponents();
  if (components.size() < 4) return std::nullopt;
  // For "/a/b/c" the components are "/", "a", "b" and "c", so the result is "b/c"; the size check
  // above guards index 3.
  return components[2] + "/" + components[3];
}

std::string orv_absoluteStringWithoutFragmentComponent(const NSURL& url) {
  std::string text = url.absoluteString();
  if (auto fragment = url.fragment()) {
    // The extra one is for the "#": "p#top" has 5 characters, the cut is 4, and "p" remains. A cut
    // longer than the text erases all of it instead of wrapping below zero.
    std::size_t cut = fragment->size() + 1;
    text.erase(cut <= text.size() ? text.size() - cut : 0);
  }
  return text;
}

bool orv_isHostEqualToString(const NSURL& url, std::string_view host, bool caseSensitive) {
  return equalText(url.host(), host, caseSensitive);
}

bool orv_isSchemeEqualToString(const NSURL& url, std::string_view scheme, bool caseSensitive) {
  return equalText(url.scheme(), scheme, caseSensitive);
}

std::string orv_lowercaseScheme(const NSURL& url) { return asciiLowercased(url.scheme().value_or("")); }

// Looks for the text anywhere in the URL, case-sensitively, not just in the path.
bool orv_isMediationURL(const NSURL& url) { return url.absoluteString().find("mediate?") != std::string::npos; }

bool orv_isSDKJavaScriptURL(const NSURL& url) {
  return url.absoluteString() == ORVServerHosts::SDKCorePageURL();
}

bool orv_isXFPURL(const NSURL& url) { return url.host() == ORVServerHosts::hostName(ORVServerHosts::OPMAdServerHost()); }

std::vector<NSURLPtr> ORVURLsFromWhitespaceSeparatedString(std::string_view text) {
  std::vector<NSURLPtr> urls;
  std::size_t start = 0;
  // The bound includes text.size() because a trailing separator leaves start there, where substr
  // still gives a valid empty piece.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(" \t", start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Adjacent separators produce empty pieces, which this test drops along with text that is no
    // URL. Line breaks do not separate pieces.
    if (auto url = NSURL::URLWithString(piece); url && !url->absoluteString().empty()) urls.push_back(url);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return urls;
}
