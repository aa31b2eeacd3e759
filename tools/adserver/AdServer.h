#pragma once
// The loopback ad server. On 127.0.0.1 it serves, over plain HTTP and over
// TLS (a self-signed certificate made when it starts), our SDK-core page,
// HTML ads with their "X-Orma-" headers, the tracking URLs those headers
// name (recording every ping), the viewability updates its pages receive,
// a click-through landing page, the MRAID scripts (AdServerMRAID.h), the
// publisher toolbar's script, the bad-ad report endpoint and scripted
// failures. Both servers answer every path; every request is recorded with
// the server it came to.
//
// Ad responses are templates: "{{AD_ID}}" (the number of the ad served,
// from 1), "{{HTTP_ORIGIN}}" and "{{HTTPS_ORIGIN}}" in their headers and
// body are filled in when an ad is served.
//
// Handlers run on the servers' connection threads; every operation may be
// called from any thread.

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/adserver/LoopbackHTTPServer.h"

// The application's screen, in points, as an ad request states it.
struct AppScreenSize {
  std::string width;
  std::string height;
};

class AdServer {
 public:
  using Request = LoopbackHTTPServer::Request;
  using Response = LoopbackHTTPServer::Response;

  static constexpr const char* kSDKCorePagePath = "/mads/static/sdk/native/sdk-core-v40.html";
  static constexpr const char* kAdPath = "/mads/gma";
  static constexpr const char* kImpressionPath = "/pagead/imp";
  static constexpr const char* kClickPath = "/pagead/click";
  static constexpr const char* kClickThroughPath = "/aclk";
  static constexpr const char* kLandingPath = "/landing";
  static constexpr const char* kActiveViewPath = "/pagead/activeview";
  // Where the SDK-core page posts every viewability update it receives.
  static constexpr const char* kActiveViewUpdatePath = "/pagead/activeview/update";
  static constexpr const char* kNavigationBlockedPath = "/pagead/blocked";
  static constexpr const char* kBadAdReportPath = "/s/reportAd";
  // The publisher toolbar's script, read over https.
  static constexpr const char* kPublisherToolbarScriptPath = "/toolbar/sdk-publisher-toolbar.js";
  // Where the test creatives report what their scripts managed to do.
  static constexpr const char* kCreativeReportPath = "/creative/report";

  // How the SDK-core page answers "ORMA_buildAdURL".
  enum class PageAnswer {
    AdURL,           // "loadAdURL" with the ad URL (a request without "slotname" is invalid)
    InvalidRequest,  // "invalidRequest"
    Errors,          // "loadAdURL" carrying "errors"
    Silent,          // no answer at all
  };
  struct PageScript {
    PageAnswer answer = PageAnswer::AdURL;
    std::string requestScenario = "online_request";
    bool autoClickProtection = false;
    // Constants sent with "loadSdkConstants", replacing defaults of the same key.
    std::vector<std::pair<std::string, std::string>> constants;
  };

  struct RecordedRequest {
    Request request;
    bool secure = false;  // came to the TLS server
  };

  AdServer();
  ~AdServer();
  AdServer(const AdServer&) = delete;
  AdServer& operator=(const AdServer&) = delete;

  // The host the ads client is pointed at: "127.0.0.1:<TLS port>".
  std::string host() const;
  // The same server's plain HTTP side, for the pings sent over http:
  // "127.0.0.1:<port>".
  std::string plainHost() const;
  std::string httpOrigin() const;
  std::string httpsOrigin() const;
  std::string sdkCorePageURL() const { return httpsOrigin() + kSDKCorePagePath; }
  // The TLS server's certificate, the one certificate clients should trust.
  const std::string& certificatePEM() const { return secure_.certificatePEM(); }

  // --- scripting ---
  void setPageScript(PageScript script);
  // What the page's address answers; nothing restores the page itself.
  void setSDKCorePageResponse(std::optional<Response> response);
  // The page as it is served normally, with the current page script.
  Response normalSDKCorePage() const;
  // The answer to every ad request from now on (default: htmlAd()).
  void setAdResponse(Response response);
  // The answer to the next ad request only; queued answers go first, in order.
  void queueAdResponse(Response response);
  // What the path answers from now on, in place of its normal answer;
  // nothing restores the normal one.
  void setResponseForPath(const std::string& path, std::optional<Response> response);
  // Called with every request as it arrives (before it is answered).
  void setRequestObserver(std::function<void(const RecordedRequest&)> observer);

  // An HTML ad from a fixture, with impression and click tracking URLs on
  // this server and a debug text.
  static Response htmlAd(const std::string& fixture = "banner.html");
  // The same with the fixture's own placeholders filled in as well.
  static Response htmlAd(const std::string& fixture, const std::vector<std::pair<std::string, std::string>>& fills);
  static Response status(int code);
  // 204 No Content.
  static Response noContent();
  // 200 with an HTML content type and no body.
  static Response emptyBody();
  // The response, sent after a pause.
  static Response slow(Response response, int milliseconds);
  // The connection closes without an answer.
  static Response brokenConnection();
  // The body stops half-way and the connection closes.
  static Response cutShort(Response response);
  // The connection stays open and silent until the server stops.
  static Response neverAnswers();

  // --- records ---
  std::vector<RecordedRequest> requests() const;
  // Requests whose path is exactly this one, in order of arrival.
  std::vector<Request> requestsTo(const std::string& path) const;
  // The JSON texts of the viewability updates the SDK-core pages received,
  // in order of arrival.
  std::vector<std::string> activeViewUpdates() const;
  // How many ads were served (the last {{AD_ID}}).
  int adsServed() const;

 private:
  void routeEverything(LoopbackHTTPServer& server, bool secure);
  Response answer(const Request& request, bool secure);
  Response adAnswer();
  std::string filled(const std::string& text, int adID) const;
  std::string pageConfigurationJSON() const;

  mutable std::mutex lock_;
  PageScript pageScript_;
  std::optional<Response> pageResponse_;
  std::map<std::string, Response> pathResponses_;
  Response adResponse_;
  std::deque<Response> queuedAdResponses_;
  std::vector<RecordedRequest> requests_;
  // The application's screen as the last ad request stated it; the MRAID
  // scripts tell creatives this size.
  std::optional<AppScreenSize> appScreen_;
  std::function<void(const RecordedRequest&)> observer_;
  int adsServed_ = 0;
  // Last, so they stop before the state their handlers use goes away.
  LoopbackHTTPServer plain_;
  LoopbackHTTPServer secure_;
};
