#pragma once
// The process's cookies, in memory, safe for any thread. Cookies keep the
// order in which they were first stored; storing a cookie again (same name,
// domain and path) replaces its value in place, and storing one that has
// expired deletes it.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/net/NSHTTPCookie.h"

class NSHTTPCookieStorage : public NSObject {
 public:
  static std::shared_ptr<NSHTTPCookieStorage> sharedHTTPCookieStorage();
  NS_DECLARE_CLASS(NSHTTPCookieStorage)

  void setCookie(const std::shared_ptr<NSHTTPCookie>& cookie);
  // Stores those of the cookies a response from the URL may set. The main
  // document URL is accepted for the platform's signature; every cookie is
  // accepted whatever the document.
  void setCookies(const NSArray& cookies, const NSURLPtr& url, const NSURLPtr& mainDocumentURL = nullptr);
  void deleteCookie(const NSHTTPCookie& cookie);

  // Every unexpired cookie, in storage order.
  std::shared_ptr<NSArray> cookies();
  // The unexpired cookies a request to the URL carries, in storage order;
  // an empty list without a URL.
  std::shared_ptr<NSArray> cookiesForURL(const NSURLPtr& url);

 private:
  void dropExpiredLocked();
  std::mutex lock_;
  std::vector<std::shared_ptr<NSHTTPCookie>> cookies_;
};
