/*
 * Maps the canonical text of a URL to the view that asked for it. Adding, removing and looking up
 * go through the same canonical form, so spellings that differ only in fragment or trailing slash
 * share one entry, and one mutex guards the map.
 */
#include "ads/foundation/ORVAdURLStash.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace {

struct Stash {
  std::mutex lock;
  std::unordered_map<std::string, UIView*> views;  // by canonical URL text
};

Stash& stash() {
  // Never destroyed, so threads still running at exit can use it.
  static Stash* instance = new Stash();
  return *instance;
}

}  // namespace

NSURLPtr ORVAdURLStash::canonicalURLForURL(const NSURLPtr& url) {
  if (!url) return nullptr;
  auto host = url->host();
  if (url->port() || !host || host->empty()) return url;
  std::string text = url->absoluteString();
  std::string withPort = *host + ":80";
  // The search resumes after the inserted text; otherwise it would find the same host again
  // without end.
  for (std::size_t at = text.find(*host); at != std::string::npos; at = text.find(*host, at + withPort.size())) {
    text.replace(at, host->size(), withPort);
  }
  if (auto hash = text.rfind('#'); hash != std::string::npos) text.erase(hash);
  if (!text.empty() && text.back() == '/') text.pop_back();
  return NSURL::URLWithString(text);
}

void ORVAdURLStash::add(const NSURLPtr& url, UIView* view) {
  auto canonical = canonicalURLForURL(url);
  if (!canonical) return;
  std::lock_guard guard(stash().lock);
  // A later view with the same URL replaces the earlier one.
  stash().views[canonical->absoluteString()] = view;
}

void ORVAdURLStash::remove(const NSURLPtr& url) {
  auto canonical = canonicalURLForURL(url);
  if (!canonical) return;
  std::lock_guard guard(stash().lock);
  stash().views.erase(canonical->absoluteString());
}

UIView* ORVAdURLStash::viewForURL(const NSURLPtr& url) {
  auto canonical = canonicalURLForURL(url);
  if (!canonical) return nullptr;
  std::lock_guard guard(stash().lock);
  auto found = stash().views.find(canonical->absoluteString());
  return found == stash().views.end() ? nullptr : found->second;
}

bool ORVAdURLStash::hasStashedURLs() {
  std::lock_guard guard(stash().lock);
  return !stash().views.empty();
}
