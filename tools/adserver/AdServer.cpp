/*
 * Serves ads, the SDK core page, scripts and tracking paths on the loopback address, for a client
 * that loads ads. A plain and a TLS server send their requests to the same answer method, which
 * records each one, tells the observer and then looks for a response, set ones before built-in
 * ones. The setters change what is served while the servers run, so the shared state is read and
 * written under lock_. Ad responses carry placeholders that are filled in as each ad is served.
 */
#include "tools/adserver/AdServer.h"

#include <algorithm>

#include "tools/adserver/AdServerActivity.h"
#include "tools/adserver/AdServerHTMLNetwork.h"
#include "tools/adserver/AdServerMRAID.h"
#include "tools/adserver/AdServerNative.h"
#include "tools/adserver/AdServerText.h"

namespace {

// The name goes into the page's configuration as "answer", so it must match what the script in the
// page fixture compares with.
const char* pageAnswerName(AdServer::PageAnswer answer) {
  switch (answer) {
    case AdServer::PageAnswer::AdURL: return "url";
    case AdServer::PageAnswer::InvalidRequest: return "invalidRequest";
    case AdServer::PageAnswer::Errors: return "errors";
    case AdServer::PageAnswer::Silent: return "silent";
  }
  // Reached only by a value outside the enumerators.
  return "url";
}

AdServer::Response htmlPage(std::string body) {
  return AdServer::Response::text(std::move(body), "text/html; charset=utf-8");
}

}  // namespace

AdServer::AdServer() : plain_(LoopbackHTTPServer::Security::Plain), secure_(LoopbackHTTPServer::Security::TLS) {
  // The standing ad is set before the routes, so a request for an ad finds one from the start.
  adResponse_ = htmlAd();
  routeEverything(plain_, false);
  routeEverything(secure_, true);
}

AdServer::~AdServer() = default;

void AdServer::routeEverything(LoopbackHTTPServer& server, bool secure) {
  // The handler captures this, so the servers must not call it once the AdServer is gone. The flag
  // is the only thing that tells the two servers apart in the records.
  server.setFallback([this, secure](const Request& request) { return answer(request, secure); });
}

std::string AdServer::host() const { return "127.0.0.1:" + std::to_string(secure_.port()); }
std::string AdServer::plainHost() const { return "127.0.0.1:" + std::to_string(plain_.port()); }
std::string AdServer::httpOrigin() const { return plain_.url(""); }
std::string AdServer::httpsOrigin() const { return secure_.url(""); }

void AdServer::setPageScript(PageScript script) {
  std::lock_guard guard(lock_);
  pageScript_ = std::move(script);
}

// A response given here replaces the page until nullopt is passed, which brings back the page
// built from the fixture.
void AdServer::setSDKCorePageResponse(std::optional<Response> response) {
  std::lock_guard guard(lock_);
  pageResponse_ = std::move(response);
}

void AdServer::setAdResponse(Response response) {
  std::lock_guard guard(lock_);
  adResponse_ = std::move(response);
}

// Queued responses are served once each, in order, ahead of the standing one from setAdResponse.
void AdServer::queueAdResponse(Response response) {
  std::lock_guard guard(lock_);
  queuedAdResponses_.push_back(std::move(response));
}

// A response set here wins over everything built in. For the ad path this also means that no ad is
// counted and no placeholder is filled.
void AdServer::setResponseForPath(const std::string& path, std::optional<Response> response) {
  std::lock_guard guard(lock_);
  if (response) {
    pathResponses_[path] = std::move(*response);
  } else {
    pathResponses_.erase(path);
  }
}

void AdServer::setRequestObserver(std::function<void(const RecordedRequest&)> observer) {
  std::lock_guard guard(lock_);
  observer_ = std::move(observer);
}

// Returns a copy made under the lock, so a caller can walk through it while more requests arrive.
// requestsTo relies on this and takes no lock itself.
std::vector<AdServer::RecordedRequest> AdServer::requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

std::vector<AdServer::Request> AdServer::requestsTo(const std::string& path) const {
  std::vector<Request> matching;
  for (const auto& recorded : requests()) {
    if (recorded.request.path == path) matching.push_back(recorded.request);
  }
  return matching;
}

std::vector<std::string> AdServer::activeViewUpdates() const {
  std::vector<std::string> updates;
  for (const auto& request : requestsTo(kActiveViewUpdatePath)) {
    // Requests to this path with another method are left out; they still show in requestsTo.
    if (request.method == "POST") updates.push_back(request.body);
  }
  return updates;
}

int AdServer::adsServed() const {
  std::lock_guard guard(lock_);
  return adsServed_;
}

AdServer::Response AdServer::answer(const Request& request, bool secure) {
  std::function<void(const RecordedRequest&)> observer;
  {
    // The request is recorded before it is answered, so a client that has its answer will find the
    // request in requests().
    std::lock_guard guard(lock_);
    requests_.push_back({request, secure});
    observer = observer_;
  }
  // Called on a copy and outside the lock, so the observer may itself use the setters and
  // requests(). It runs before the response is looked up, so a response it sets for this path
  // already applies to this request.
  if (observer) observer({request, secure});

  const std::string& path = request.path;
  {
    std::lock_guard guard(lock_);
    if (auto set = pathResponses_.find(path); set != pathResponses_.end()) return set->second;
  }
  if (path == kSDKCorePagePath) {
    std::lock_guard guard(lock_);
    if (pageResponse_) return *pageResponse_;
  }
  // Built after the guard above has gone, because pageConfigurationJSON takes lock_ itself.
  if (path == kSDKCorePagePath) return normalSDKCorePage();
  if (path == kAdPath) {
    // An ad request that gives no screen size leaves the last known one in place. The MRAID
    // scripts asked for later are made with it.
    if (auto screen = appScreenSizeOfAdRequest(request.target)) {
      std::lock_guard guard(lock_);
      appScreen_ = screen;
    }
    return adAnswer();
  }
  std::optional<AppScreenSize> screen;
  {
    std::lock_guard guard(lock_);
    screen = appScreen_;
  }
  // Each helper returns nothing for a request that is not its own, so the first one to answer wins
  // and the rest of the paths follow.
  if (auto script = adServerMRAIDScript(path, screen)) return *script;
  if (auto answer = adServerHTMLNetworkAnswer(request)) return *answer;
  if (auto answer = adServerActivityAnswer(request)) return *answer;
  if (auto native = adServerNativeAnswer(path)) return *native;
  if (path == kPublisherToolbarScriptPath) {
    return Response::text(adServerFixture("toolbar-script.js"), "application/javascript");
  }
  if (path == kClickThroughPath) {
    Response redirect = Response::text("");
    redirect.status = 302;
    redirect.reason = "Found";
    // The query is carried over with its question mark: a click with ?ad=3 lands on kLandingPath
    // followed by ?ad=3.
    auto query = request.target.find('?');
    redirect.headers.emplace_back(
        "Location", std::string(kLandingPath) + (query == std::string::npos ? "" : request.target.substr(query)));
    return redirect;
  }
  if (path == kLandingPath) return htmlPage(adServerFixture("landing.html"));
  // These paths only need to be recorded, so the answer has no body.
  if (path == kImpressionPath || path == kClickPath || path == kActiveViewPath || path == kActiveViewUpdatePath ||
      path == kNavigationBlockedPath || path == kBadAdReportPath || path == kCreativeReportPath) {
    return noContent();
  }
  Response missing = Response::text("not found");
  missing.status = 404;
  missing.reason = "Not Found";
  return missing;
}

AdServer::Response AdServer::adAnswer() {
  Response response;
  int adID;
  {
    std::lock_guard guard(lock_);
    if (!queuedAdResponses_.empty()) {
      response = std::move(queuedAdResponses_.front());
      queuedAdResponses_.pop_front();
    } else {
      response = adResponse_;
    }
    // Counted under the same lock as the choice of response, so each ad gets a number of its own,
    // starting at 1.
    adID = ++adsServed_;
  }
  // Only the copy is filled; the standing response keeps its placeholders for the next ad and its
  // number.
  for (auto& [name, value] : response.headers) value = filled(value, adID);
  for (auto& piece : response.pieces) piece = filled(piece, adID);
  return response;
}

std::string AdServer::filled(const std::string& text, int adID) const {
  std::string result = replacingAll(text, "{{AD_ID}}", std::to_string(adID));
  result = replacingAll(std::move(result), "{{HTTP_ORIGIN}}", httpOrigin());
  return replacingAll(std::move(result), "{{HTTPS_ORIGIN}}", httpsOrigin());
}

AdServer::Response AdServer::normalSDKCorePage() const {
  // The marker ends in null, which is replaced along with the comment before it, so the
  // configuration becomes the value in the script.
  std::string page = adServerFixture("sdk-core-v40.html");
  return htmlPage(replacingAll(std::move(page), "/*ORMA_SERVER_CONFIGURATION*/null", pageConfigurationJSON()));
}

std::string AdServer::pageConfigurationJSON() const {
  PageScript script;
  {
    std::lock_guard guard(lock_);
    script = pageScript_;
  }
  std::vector<std::pair<std::string, std::string>> constants = {
      {"as_domains", "127.0.0.1"},
      {"bad_ad_report_path", httpsOrigin() + kBadAdReportPath},
      {"active_view_sampling_intervals", "[0.2,0.5,1,2,5]"},
      {"mraid_disable_redirect", "0"},
      {"mraid_banner_path", httpOrigin() + kMRAIDBannerScriptPath},
      {"mraid_expanded_banner_path", httpOrigin() + kMRAIDExpandedBannerScriptPath},
      {"mraid_interstitial_path", httpOrigin() + kMRAIDInterstitialScriptPath},
  };
  // A constant from the script replaces the default of the same key, and a new key is added at the
  // end. The list being searched includes those added, so a key given twice appears once, with its
  // last value.
  for (const auto& [key, value] : script.constants) {
    auto same = std::find_if(constants.begin(), constants.end(), [&](const auto& entry) { return entry.first == key; });
    if (same != constants.end()) {
      same->second = value;
    } else {
      constants.emplace_back(key, value);
    }
  }
  std::string constantsJSON = "{";
  for (const auto& [key, value] : constants) {
    // More than one character means that an entry already follows the brace, so the first entry
    // gets no comma before it.
    if (constantsJSON.size() > 1) constantsJSON += ",";
    constantsJSON += jsonQuoted(key) + ":" + jsonQuoted(value);
  }
  constantsJSON += "}";
  return std::string("{") + "\"httpOrigin\":" + jsonQuoted(httpOrigin()) +
         ",\"httpsOrigin\":" + jsonQuoted(httpsOrigin()) + ",\"adPath\":" + jsonQuoted(kAdPath) +
         ",\"activeViewPath\":" + jsonQuoted(kActiveViewPath) +
         ",\"activeViewUpdatePath\":" + jsonQuoted(kActiveViewUpdatePath) +
         ",\"navigationBlockedPath\":" + jsonQuoted(kNavigationBlockedPath) +
         ",\"answer\":" + jsonQuoted(pageAnswerName(script.answer)) +
         ",\"requestScenario\":" + jsonQuoted(script.requestScenario) +
         ",\"autoClickProtection\":" + (script.autoClickProtection ? "true" : "false") +
         ",\"constants\":" + constantsJSON + "}";
}

// --- canned responses ---

AdServer::Response AdServer::htmlAd(const std::string& fixture) {
  Response response = htmlPage(adServerFixture(fixture));
  // The number of the ad is not known yet, so these stay as placeholders until adAnswer fills
  // them. For the third ad the first one ends in /pagead/imp?ad=3.
  response.headers.emplace_back("X-Orma-Tracking-Urls", "{{HTTP_ORIGIN}}/pagead/imp?ad={{AD_ID}}");
  response.headers.emplace_back("X-Orma-Click-Tracking-Urls", "{{HTTP_ORIGIN}}/pagead/click?ad={{AD_ID}}");
  response.headers.emplace_back("X-Orma-Debug-Dialog", "Loopback test ad {{AD_ID}}");
  return response;
}

AdServer::Response AdServer::htmlAd(const std::string& fixture,
                                     const std::vector<std::pair<std::string, std::string>>& fills) {
  Response response = htmlAd(fixture);
  for (auto& piece : response.pieces) {
    // Only the body is filled, not the headers. The fills run in the order given, so a later one
    // also sees text put in by an earlier one.
    for (const auto& [placeholder, value] : fills) piece = replacingAll(std::move(piece), placeholder, value);
  }
  return response;
}

AdServer::Response AdServer::noContent() {
  Response response;
  response.status = 204;
  response.reason = "No Content";
  return response;
}

AdServer::Response AdServer::status(int code) {
  Response response = htmlPage("<html><body>status " + std::to_string(code) + "</body></html>");
  response.status = code;
  // The reason is a plain OK or Error rather than the usual phrase for the code; 404 gives Error.
  response.reason = code < 400 ? "OK" : "Error";
  return response;
}

AdServer::Response AdServer::emptyBody() { return htmlPage(""); }

AdServer::Response AdServer::slow(Response response, int milliseconds) {
  response.delayMs = milliseconds;
  return response;
}

AdServer::Response AdServer::brokenConnection() {
  Response response;
  response.dropConnection = true;
  return response;
}

AdServer::Response AdServer::cutShort(Response response) {
  // Half the body is held back, rounded down, but at least one byte: 2 of 5 bytes, and 1 of 1.
  // Without the minimum, a body of one byte would count as complete.
  response.cutShortBy = std::max<std::size_t>(1, response.body().size() / 2);
  return response;
}

AdServer::Response AdServer::neverAnswers() {
  Response response;
  response.neverAnswer = true;
  return response;
}
