/*
 * Turns a name typed by a user into a ready answer or a page behaviour. Fixed names are compared
 * first, then the "prefix:number" forms, then the fixture names, and a name that matches none
 * gives nothing, so callers can use the result to validate it. The normal answer is passed in
 * because some scenarios return it or alter it.
 */
#include "tools/adserver/AdServerScenarios.h"

#include <charconv>

#include "tools/adserver/AdServerText.h"

namespace {

// The number after "prefix:", when the name is that and nothing else.
std::optional<int> numberAfter(const std::string& name, const std::string& prefix) {
  if (name.rfind(prefix + ":", 0) != 0) return std::nullopt;
  const char* begin = name.data() + prefix.size() + 1;
  const char* end = name.data() + name.size();
  int value = 0;
  auto [stop, error] = std::from_chars(begin, end, value);
  // The whole rest must be a number that fits an int: "status:503" gives 503, while "status:",
  // "status:50x" and "slow:-1" give nothing.
  if (error != std::errc() || stop != end || begin == end || value < 0) return std::nullopt;
  return value;
}

// The HTML ad of a fixture file; nothing for a name outside the fixtures.
std::optional<AdServer::Response> fixtureAd(const std::string& fixtureName) {
  const std::string fixture = fixtureName + ".html";
  // A slash is refused before the file is looked up. A missing fixture reads as empty text, so an
  // empty one counts as unknown too.
  if (fixture.find('/') != std::string::npos || adServerFixture(fixture).empty()) return std::nullopt;
  return AdServer::htmlAd(fixture);
}

}  // namespace

std::optional<AdServer::Response> adServerScenario(const std::string& name, const AdServer::Response& normal) {
  if (name == "ok") return normal;
  if (name == "empty") return AdServer::emptyBody();
  if (name == "broken") return AdServer::brokenConnection();
  if (name == "cut") return AdServer::cutShort(normal);
  if (name == "never") return AdServer::neverAnswers();
  // A code outside 100 to 599 falls through the later tests and ends as an unknown name.
  if (auto code = numberAfter(name, "status"); code && *code >= 100 && *code <= 599) return AdServer::status(*code);
  if (auto delay = numberAfter(name, "slow")) return AdServer::slow(normal, *delay);
  if (name.rfind("creative:", 0) == 0) return fixtureAd(name.substr(9));
  if (name.rfind("interstitial-", 0) == 0) return fixtureAd(name);
  return std::nullopt;
}

std::optional<AdServer::PageAnswer> adServerPageAnswer(const std::string& name) {
  if (name == "url") return AdServer::PageAnswer::AdURL;
  if (name == "invalid") return AdServer::PageAnswer::InvalidRequest;
  if (name == "errors") return AdServer::PageAnswer::Errors;
  if (name == "silent") return AdServer::PageAnswer::Silent;
  return std::nullopt;
}
