#pragma once
// A loopback ad server whose certificate the ads client trusts and whose
// host it uses, and a recording client of the SDK-core controller.

#include <memory>
#include <string>
#include <vector>

#include "ads/foundation/ORVServerHosts.h"
#include "ads/web/ORVSDKCoreController.h"
#include "ads/web/ORVSDKCoreControllerDelegate.h"
#include "ads/web/internal/SDKCoreRequestTimeLimit.h"
#include "platform/foundation/NSNotification.h"
#include "tools/adserver/AdServer.h"

// Gives the shared controller's requests time enough for their page: a web
// engine's first start on a loaded machine (several programs with web views
// at once, under the sanitizers) can take longer than the default limit,
// and a road that is not about that limit must not fail on it. The limit's
// own behaviour is tested with short limits set explicitly.
inline void allowSlowSDKCorePageLoads() {
  constexpr double kRoadTestRequestTimeLimitSeconds = 45;
  setSDKCoreRequestTimeLimitSeconds(kRoadTestRequestTimeLimitSeconds);
}

// Gives the shared controller's requests their default time limit again, for
// a road that is ended by that limit.
inline void useTheDefaultSDKCoreRequestTimeLimit() {
  setSDKCoreRequestTimeLimitSeconds(kSDKCoreDefaultRequestTimeLimitSeconds);
}

// Gives the shared controller's requests a time limit of the road's own, for
// a road that must not be ended by it.
inline void letSDKCoreRequestsWait(double seconds) { setSDKCoreRequestTimeLimitSeconds(seconds); }

// Puts the time limits of the requests and of the page's load back, when it
// goes, as they were when it was made.
class SDKCoreRequestTimeLimitKeeper {
 public:
  ~SDKCoreRequestTimeLimitKeeper() {
    setSDKCoreRequestTimeLimitSeconds(savedRequest_);
    setSDKCorePageLoadTimeLimitSeconds(savedPageLoad_);
  }

 private:
  double savedRequest_ = SDKCoreRequestTimeLimitSeconds();
  double savedPageLoad_ = SDKCorePageLoadTimeLimitSeconds();
};

class TrustedAdServer {
 public:
  TrustedAdServer() {
    ORVServerHosts::setTrustedCertificatePEM(server.certificatePEM());
    ORVServerHosts::setAdServerHost(server.host());
    allowSlowSDKCorePageLoads();
  }
  // The longer limit stays: a server kept for the whole program goes at its
  // exit, when the controller's queue can no longer be used.
  ~TrustedAdServer() { ORVServerHosts::resetToEnvironment(); }
  AdServer server;
};

// A loopback ad server whose SDK-core page loads but never answers: for the
// tests that answer a slot's requests themselves, or only look at how they
// start, so that nothing leaves the loopback and no answer but theirs comes.
class SilentAdServer : public TrustedAdServer {
 public:
  SilentAdServer() {
    AdServer::PageScript silent;
    silent.answer = AdServer::PageAnswer::Silent;
    server.setPageScript(silent);
  }
};

// Writes down the controller's calls, in order.
class RecordingSDKCoreClient : public ORVSDKCoreControllerDelegate {
 public:
  std::shared_ptr<NSDictionary> requestParameters() override {
    calls.push_back("requestParameters");
    if (!parameters) return nullptr;
    auto withIdentifier = parameters->mutableCopy();
    withIdentifier->setObjectForKey(NSStr(requestID), "request_id");
    return withIdentifier;
  }
  void setRequestID(const std::string& identifier) override {
    calls.push_back("setRequestID " + identifier);
    requestID = identifier;
  }
  void loadAdURL(const NSNotificationPtr& message) override {
    calls.push_back("loadAdURL");
    answer = message;
  }
  void invalidJavaScriptRequest() override { calls.push_back("invalidJavaScriptRequest"); }
  void failedJavaScriptFile() override { calls.push_back("failedJavaScriptFile"); }

  bool answered() const {
    for (const auto& call : calls) {
      if (call == "loadAdURL" || call == "invalidJavaScriptRequest" || call == "failedJavaScriptFile") return true;
    }
    return false;
  }

  std::shared_ptr<NSDictionary> parameters = NSDictionary::withStringKeys({{"slotname", NSStr("ov-app-pub-1/2")}});
  std::string requestID;
  std::vector<std::string> calls;
  NSNotificationPtr answer;
};
