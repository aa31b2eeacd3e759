#pragma once
// HTTP cookies as servers set them with "Set-Cookie" (name=value with the
// Domain, Path, Expires, Max-Age, Secure and HttpOnly attributes).

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"

class NSHTTPCookie : public NSObject {
 public:
  struct Properties {
    std::string name;
    std::string value;
    // Lower case. A cookie for a domain and its subdomains starts with "."
    // (".example.com"); a host-only cookie names the host ("example.com").
    std::string domain;
    std::string path = "/";
    std::shared_ptr<NSDate> expiresDate;  // none: ends with the session
    bool secure = false;
    bool HTTPOnly = false;
  };
  explicit NSHTTPCookie(Properties properties) : p_(std::move(properties)) {}
  // Nothing without a name or a domain.
  static std::shared_ptr<NSHTTPCookie> cookieWithProperties(Properties properties);

  // The cookies the header fields set for a response from the URL; those
  // that are malformed or name a domain the URL's host does not belong to
  // are left out. Repeated "Set-Cookie" fields joined with ", " are split
  // again (a comma inside an expiry date does not split).
  static std::shared_ptr<NSArray> cookiesWithResponseHeaderFields(const NSDictionary& headerFields,
                                                                  const NSURLPtr& url);
  // One cookie of a "Set-Cookie" value.
  static std::shared_ptr<NSHTTPCookie> cookieFromSetCookieValue(std::string_view text, const NSURLPtr& url);
  // {"Cookie": "a=1; b=2"}, or an empty dictionary without cookies.
  static std::shared_ptr<NSDictionary> requestHeaderFieldsWithCookies(const NSArray& cookies);

  NS_DECLARE_CLASS(NSHTTPCookie)
  std::string description() const override;

  const std::string& name() const { return p_.name; }
  const std::string& value() const { return p_.value; }
  const std::string& domain() const { return p_.domain; }
  const std::string& path() const { return p_.path; }
  const std::shared_ptr<NSDate>& expiresDate() const { return p_.expiresDate; }
  bool isSessionOnly() const { return !p_.expiresDate; }
  bool isSecure() const { return p_.secure; }
  bool isHTTPOnly() const { return p_.HTTPOnly; }

  bool isExpired() const;
  // Whether the cookie is sent to the host (its domain, or a subdomain of
  // it for a domain cookie).
  bool belongsToHost(std::string_view host) const;
  // Whether a request to the URL carries the cookie (domain, path, secure).
  bool matchesURL(const NSURL& url) const;
  // The same name, domain and path: one replaces the other in a storage.
  bool hasSameIdentity(const NSHTTPCookie& other) const;

 private:
  Properties p_;
};
