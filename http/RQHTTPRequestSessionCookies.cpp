// The cookies requests received in this process, and forgetting the
// session as a whole.

#include "http/RQHTTPRequest.h"
#include "http/RQHTTPRequestShared.h"
#include "platform/net/NSHTTPCookie.h"
#include "platform/net/NSHTTPCookieStorage.h"

// Keeps one process-wide cookie list behind a recursive lock. The list is made on the first read,
// and callers receive that live array, not a copy. Adding a cookie replaces the earlier one with
// the same identity, while setting a new list first deletes the old list's cookies from the shared
// cookie storage. Forgetting the session empties the origin credentials, these cookies and the
// default cache's session responses in turn.
std::shared_ptr<NSMutableArray> RQHTTPRequest::sessionCookies() {
  std::lock_guard<std::recursive_mutex> lock(shared().sessionCookiesLock);
  if (!shared().sessionCookies) shared().sessionCookies = NSMutableArray::array();
  return shared().sessionCookies;
}

void RQHTTPRequest::setSessionCookies(std::shared_ptr<NSMutableArray> cookies) {
  std::lock_guard<std::recursive_mutex> lock(shared().sessionCookiesLock);
  if (auto current = shared().sessionCookies) {
    auto storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    for (const auto& entry : *current) {
      if (auto cookie = as<NSHTTPCookie>(entry)) storage->deleteCookie(*cookie);
    }
  }
  shared().sessionCookies = std::move(cookies);
}

void RQHTTPRequest::addSessionCookie(const std::shared_ptr<NSHTTPCookie>& cookie) {
  if (!cookie) return;
  std::lock_guard<std::recursive_mutex> lock(shared().sessionCookiesLock);
  auto cookies = sessionCookies();
  for (std::size_t i = 0; i < cookies->count(); ++i) {
    auto earlier = as<NSHTTPCookie>(cookies->objectAtIndex(i));
    // Domain, path and name together identify a cookie, so a new value replaces the old one, while
    // equal names under different paths stay side by side.
    if (earlier && earlier->domain() == cookie->domain() && earlier->path() == cookie->path() &&
        earlier->name() == cookie->name()) {
      cookies->removeObjectAtIndex(i);
      break;
    }
  }
  cookies->addObject(cookie);
}

void RQHTTPRequest::clearSession() {
  {
    std::lock_guard<std::recursive_mutex> lock(shared().sessionCredentialsLock);
    sessionCredentialsStore()->removeAllObjects();
  }
  setSessionCookies(nullptr);
  if (auto cache = defaultCache()) cache->clearCachedResponsesForStoragePolicy(RQCacheStorageSession);
}
