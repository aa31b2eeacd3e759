/*
 * Keeps cookies in one vector guarded by one lock. Both listing calls drop expired cookies before
 * they collect, and hand out a new array that shares the cookie objects but not the vector, so
 * callers can walk it without the lock.
 */
#include "platform/net/NSHTTPCookieStorage.h"

#include <algorithm>

std::shared_ptr<NSHTTPCookieStorage> NSHTTPCookieStorage::sharedHTTPCookieStorage() {
  static const auto storage = std::make_shared<NSHTTPCookieStorage>();
  return storage;
}

void NSHTTPCookieStorage::setCookie(const std::shared_ptr<NSHTTPCookie>& cookie) {
  if (!cookie) return;
  std::lock_guard guard(lock_);
  auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const auto& kept) { return kept->hasSameIdentity(*cookie); });
  // An expired cookie is how a server deletes one: it removes its match and is not stored itself.
  if (cookie->isExpired()) {
    if (same != cookies_.end()) cookies_.erase(same);
  } else if (same != cookies_.end()) {
    *same = cookie;
  } else {
    cookies_.push_back(cookie);
  }
}

// Takes no lock itself, because setCookie locks for each cookie and the mutex is not recursive.
// Another thread may therefore see only part of the list stored.
void NSHTTPCookieStorage::setCookies(const NSArray& cookies, const NSURLPtr& url, const NSURLPtr&) {
  if (!url) return;
  for (std::size_t i = 0; i < cookies.count(); ++i) {
    auto cookie = as<NSHTTPCookie>(cookies.objectAtIndex(i));
    // A cookie the URL could not have set (a foreign domain) is refused.
    if (cookie && cookie->belongsToHost(url->host().value_or(""))) {
      setCookie(cookie);
    }
  }
}

void NSHTTPCookieStorage::deleteCookie(const NSHTTPCookie& cookie) {
  std::lock_guard guard(lock_);
  std::erase_if(cookies_, [&](const auto& kept) { return kept->hasSameIdentity(cookie); });
}

// The caller must hold lock_.
void NSHTTPCookieStorage::dropExpiredLocked() {
  std::erase_if(cookies_, [](const auto& cookie) { return cookie->isExpired(); });
}

std::shared_ptr<NSArray> NSHTTPCookieStorage::cookies() {
  std::lock_guard guard(lock_);
  dropExpiredLocked();
  return std::make_shared<NSArray>(std::vector<id>(cookies_.begin(), cookies_.end()));
}

std::shared_ptr<NSArray> NSHTTPCookieStorage::cookiesForURL(const NSURLPtr& url) {
  std::vector<id> matching;
  if (url) {
    std::lock_guard guard(lock_);
    dropExpiredLocked();
    for (const auto& cookie : cookies_) {
      if (cookie->matchesURL(*url)) matching.push_back(cookie);
    }
  }
  return std::make_shared<NSArray>(std::move(matching));
}
