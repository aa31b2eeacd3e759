/*
 * Turns "Set-Cookie" text into cookies and cookies into a "Cookie" header, and decides which hosts
 * and URLs a cookie goes to. Header fields are split into single cookies, and each is parsed
 * against the URL of the response, which supplies the default domain and path. The stored domain
 * carries the scope: with a leading dot it covers the domain and its subdomains, without one
 * exactly one host. The parser sets that dot and belongsToHost reads it, so the two have to change
 * together.
 */
#include "platform/net/NSHTTPCookie.h"

#include <arpa/inet.h>
#include <libpsl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/POSIXNumbers.h"
#include "platform/net/HTTPDate.h"
#include "platform/net/HTTPHeaderFields.h"
#include "platform/foundation/NSString.h"

namespace {
// The result is a view into the caller's text and lives no longer than that text. The casts are
// needed because isspace is undefined for negative char values.
std::string_view trimCookieText(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Any form the resolver reads as an address ("127.1" and "0x7f.0.0.1" too),
// or an IPv6 address.
bool isIPAddress(const std::string& host) {
  in_addr v4;
  in6_addr v6;
  return inet_aton(host.c_str(), &v4) != 0 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

// An address names one machine: it has no subdomains, and no address lies
// inside another.
bool domainMatches(const std::string& host, const std::string& domain) {
  if (host == domain) return true;
  if (isIPAddress(host) || isIPAddress(domain)) return false;
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

// Suffixes under which anyone may register a name ("com", "co.uk",
// "github.io"): a cookie set for one would reach every site under it.
bool isPublicSuffix(const std::string& domain) {
  // Loaded on the first call and kept for the process. PSL_TYPE_ANY covers registry suffixes and
  // privately run ones alike.
  static const psl_ctx_t* list = psl_latest(nullptr);
  return list && psl_is_public_suffix2(list, domain.c_str(), PSL_TYPE_ANY) != 0;
}

// The folder of the request path: "/a/b/c" -> "/a/b"; "/a" or "" -> "/".
std::string defaultPath(const NSURL& url) {
  std::string path = url.components().path;
  auto slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash == 0 || slash == std::string::npos) return "/";
  return path.substr(0, slash);
}

// Splits joined "Set-Cookie" values at the commas that start a new cookie:
// those followed by "name=" before any ";" or ",".
std::vector<std::string_view> splitJoinedCookies(std::string_view text) {
  std::vector<std::string_view> cookies;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ',') continue;
    std::string_view rest = text.substr(i + 1);
    std::size_t stop = rest.find_first_of(";,");
    // In "a=1; Expires=Wed, 09 Jun 2027 10:00:00 GMT, b=2" the text after the first comma runs to
    // the second without any "=", so it stays in the date; after the second comes " b=2", which
    // starts a new cookie.
    std::string_view next = rest.substr(0, stop);
    if (next.find('=') == std::string_view::npos) continue;
    cookies.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  cookies.push_back(text.substr(start));
  return cookies;
}
}  // namespace

std::shared_ptr<NSHTTPCookie> NSHTTPCookie::cookieWithProperties(Properties properties) {
  if (properties.name.empty() || properties.domain.empty()) return nullptr;
  properties.domain = asciiLowercased(properties.domain);
  if (properties.path.empty()) properties.path = "/";
  return std::make_shared<NSHTTPCookie>(std::move(properties));
}

// The first piece between semicolons is the name and value, the others are attributes, and unknown
// ones are ignored. Null means the cookie is refused: no host in the URL, no "=", an empty name,
// or a domain the host may not set.
std::shared_ptr<NSHTTPCookie> NSHTTPCookie::cookieFromSetCookieValue(std::string_view text, const NSURLPtr& url) {
  if (!url || !url->host() || url->host()->empty()) return nullptr;
  const std::string host = asciiLowercased(*url->host());
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t semicolon = text.find(';', start);
    parts.push_back(trimCookieText(text.substr(start, semicolon == std::string_view::npos ? std::string_view::npos
                                                                                : semicolon - start)));
    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  auto equals = parts[0].find('=');
  if (equals == std::string_view::npos) return nullptr;
  Properties properties;
  properties.name = std::string(trimCookieText(parts[0].substr(0, equals)));
  // Only the first "=" separates, so "a=b=c" gives the name "a" and the value "b=c".
  properties.value = std::string(trimCookieText(parts[0].substr(equals + 1)));
  if (properties.name.empty()) return nullptr;
  properties.domain = host;
  properties.path = defaultPath(*url);
  std::shared_ptr<NSDate> expires;
  std::optional<double> maxAge;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    auto eq = parts[i].find('=');
    // Without "=" eq is npos and substr takes the whole piece, which is how the bare words
    // "Secure" and "HttpOnly" are recognised.
    std::string attribute = asciiLowercased(trimCookieText(parts[i].substr(0, eq)));
    std::string_view value = eq == std::string_view::npos ? std::string_view() : trimCookieText(parts[i].substr(eq + 1));
    if (attribute == "domain" && !value.empty()) {
      std::string domain = asciiLowercased(value);
      if (domain.front() == '.') domain.erase(0, 1);
      // A cookie may only be set for the host's own domain.
      if (domain.empty() || !domainMatches(host, domain)) return nullptr;
      // An address, or a public suffix that is the host's own name, holds
      // nothing but the host: the cookie stays the host's alone.
      if (domain == host && (isIPAddress(host) || isPublicSuffix(domain))) continue;
      if (isPublicSuffix(domain)) return nullptr;
      properties.domain = "." + domain;
    } else if (attribute == "path" && !value.empty() && value.front() == '/') {
      properties.path = std::string(value);
    } else if (attribute == "expires") {
      expires = dateFromHTTPDateString(value);
    } else if (attribute == "max-age") {
      char* end = nullptr;
      std::string number(value);
      double seconds = strtodPOSIX(number.c_str(), &end);
      // The whole value has to be a number: "3600" counts, "3600x" stops at the "x" and is
      // ignored.
      if (!number.empty() && *end == '\0') maxAge = seconds;
    } else if (attribute == "secure") {
      properties.secure = true;
    } else if (attribute == "httponly") {
      properties.HTTPOnly = true;
    }
  }
  // Max-Age wins over Expires in whatever order they came, so the date is set only after all
  // attributes are read. Zero or less gives a date in the past, which the cookie storage takes as
  // a deletion.
  if (maxAge) {
    properties.expiresDate = *maxAge <= 0 ? NSDate::distantPast() : NSDate::dateWithTimeIntervalSinceNow(*maxAge);
  } else {
    properties.expiresDate = expires;
  }
  return std::make_shared<NSHTTPCookie>(std::move(properties));
}

std::shared_ptr<NSArray> NSHTTPCookie::cookiesWithResponseHeaderFields(const NSDictionary& headerFields,
                                                                       const NSURLPtr& url) {
  auto cookies = NSMutableArray::array();
  for (const auto& entry : headerFields) {
    if (!entry.key || !equalsIgnoringCase(entry.key->description(), "Set-Cookie") || !entry.value) continue;
    std::string joined = entry.value->description();
    // The pieces are views into joined, which therefore has to stay alive and unchanged through
    // the loop.
    for (std::string_view one : splitJoinedCookies(joined)) {
      if (auto cookie = cookieFromSetCookieValue(one, url)) cookies->addObject(cookie);
    }
  }
  return cookies;
}

// Takes the list as given, without testing expiry or URL; NSHTTPCookieStorage::cookiesForURL does
// that filtering. Objects that are not cookies are skipped.
std::shared_ptr<NSDictionary> NSHTTPCookie::requestHeaderFieldsWithCookies(const NSArray& cookies) {
  std::string header;
  for (std::size_t i = 0; i < cookies.count(); ++i) {
    auto cookie = as<NSHTTPCookie>(cookies.objectAtIndex(i));
    if (!cookie) continue;
    if (!header.empty()) header += "; ";
    header += cookie->name() + "=" + cookie->value();
  }
  auto fields = NSMutableDictionary::dictionary();
  if (!header.empty()) fields->setObjectForKey(NSStr(header), "Cookie");
  return fields->copy();
}

std::string NSHTTPCookie::description() const {
  return "<NSHTTPCookie " + p_.name + "=" + p_.value + "; domain=" + p_.domain + "; path=" + p_.path + ">";
}

bool NSHTTPCookie::isExpired() const {
  return p_.expiresDate && p_.expiresDate->timeIntervalSinceNow() <= 0;
}

bool NSHTTPCookie::belongsToHost(std::string_view host) const {
  std::string requestHost = asciiLowercased(host);
  return p_.domain.starts_with(".") ? domainMatches(requestHost, p_.domain.substr(1)) : requestHost == p_.domain;
}

bool NSHTTPCookie::matchesURL(const NSURL& url) const {
  auto host = url.host();
  if (!host || !belongsToHost(*host)) return false;
  if (p_.secure && !equalsIgnoringCase(url.scheme().value_or(""), "https")) return false;
  std::string path = url.components().path.empty() ? "/" : url.components().path;
  if (path == p_.path) return true;
  // A prefix counts only at a folder boundary: "/docs" matches "/docs/a" but not "/docsearch". The
  // index is in range because equal paths returned above, so path is longer here.
  return path.starts_with(p_.path) && (p_.path.ends_with("/") || path[p_.path.size()] == '/');
}

bool NSHTTPCookie::hasSameIdentity(const NSHTTPCookie& other) const {
  return p_.name == other.p_.name && p_.domain == other.p_.domain && p_.path == other.p_.path;
}
