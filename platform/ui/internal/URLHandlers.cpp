/*
 * Answers whether a URL's scheme can be opened and opens URLs, through the desktop unless a scheme
 * set or an opener has been given. One mutex guards the set, the opener and the remembered
 * answers, and it is released before the desktop or an opener is called.
 */
#include "platform/ui/internal/URLHandlers.h"

#include <gio/gio.h>

namespace {

// Beyond this many schemes a page has made them up: they are asked about
// without being kept.
constexpr std::size_t kMostKeptDesktopAnswers = 1024;

bool askDesktopAboutScheme(const std::string& lowercaseScheme) {
  // Web addresses count as handled without asking the desktop.
  if (lowercaseScheme == "http" || lowercaseScheme == "https") return true;
  GAppInfo* application = g_app_info_get_default_for_uri_scheme(lowercaseScheme.c_str());
  if (!application) return false;
  g_object_unref(application);
  return true;
}

bool openWithDesktop(const NSURLPtr& url) {
  GError* error = nullptr;
  bool opened = g_app_info_launch_default_for_uri(url->absoluteString().c_str(), nullptr, &error);
  if (error) g_error_free(error);
  return opened;
}

}  // namespace

URLHandlers& URLHandlers::shared() {
  static auto* handlers = new URLHandlers;
  return *handlers;
}

bool URLHandlers::handlesScheme(const std::string& lowercaseScheme) const {
  {
    std::lock_guard guard(lock_);
    // A given set replaces the desktop's answers altogether: an empty one handles nothing, and
    // "http" counts only if it is listed.
    if (schemes_) return schemes_->count(lowercaseScheme) > 0;
  }
  return desktopHandlesScheme(lowercaseScheme);
}

bool URLHandlers::desktopHandlesScheme(const std::string& lowercaseScheme) const {
  {
    std::lock_guard guard(lock_);
    if (auto known = desktopAnswers_.find(lowercaseScheme); known != desktopAnswers_.end()) return known->second;
  }
  // Outside the lock: the desktop's answer may take a while.
  const bool handled = askDesktopAboutScheme(lowercaseScheme);
  // Two threads may have asked about the same scheme meanwhile; emplace keeps the first answer
  // stored.
  std::lock_guard guard(lock_);
  if (desktopAnswers_.size() < kMostKeptDesktopAnswers) desktopAnswers_.emplace(lowercaseScheme, handled);
  return handled;
}

void URLHandlers::setSchemes(std::set<std::string> lowercaseSchemes) {
  std::lock_guard guard(lock_);
  schemes_ = std::move(lowercaseSchemes);
}

void URLHandlers::useDesktopSchemes() {
  std::lock_guard guard(lock_);
  // The desktop's remembered answers stay, so they are used again at once.
  schemes_.reset();
}

bool URLHandlers::open(const NSURLPtr& url) const {
  Opener opener;
  {
    std::lock_guard guard(lock_);
    // Works on a copy, so setOpener() may replace the opener while this one runs.
    opener = opener_;
  }
  // Outside the lock: an opener may ask about schemes.
  return opener ? opener(url) : openWithDesktop(url);
}

void URLHandlers::setOpener(Opener opener) {
  std::lock_guard guard(lock_);
  opener_ = std::move(opener);
}
