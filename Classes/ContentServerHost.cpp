/*
 * Keeps one process-wide host setting and builds the server's addresses from it on demand, so a
 * changed host shows in the next address built.
 */
#include "Classes/ContentServerHost.h"

#include <cstdlib>
#include <optional>

namespace {
std::optional<std::string>& configuredHost() {
  static std::optional<std::string> host;
  return host;
}
}  // namespace

std::string ContentServerHost::host() {
  auto& host = configuredHost();
  // An unset optional means "not looked up yet", while empty text means "looked up, none
  // configured"; a host set beforehand skips the environment.
  if (!host) {
    const char* value = std::getenv("QUORLIN_CONTENT_SERVER_HOST");
    host = value ? value : "";
  }
  return *host;
}

void ContentServerHost::setHost(const std::string& host) { configuredHost() = host; }

std::string ContentServerHost::listBaseURL() { return "http://" + host() + "/apps/img/mil/"; }

std::string ContentServerHost::detailBaseURL() { return "http://" + host() + "/apps/img/house/"; }

NSURLPtr ContentServerHost::URLWithString(const std::string& text) {
  return host().empty() ? nullptr : NSURL::URLWithString(text);
}
