// Where the time of one banner ad goes, phase by phase, for a cold first ad
// and a warm second ad on another banner (goals: cold under 1 s, warm under
// 300 ms, from the banner's request to its delegate's call). The banners are
// the real ones, served by the loopback ad server; each phase is timed from
// what the system already announces: the bridge's notifications, the page's
// messages, the slot's state and the banner's delegate. Beside each phase the
// same step is done directly in the same run: the SDK-core page in a bare web
// view, its "ORMA_buildAdURL" called there, the ad URL fetched with libcurl,
// the ad's HTML loaded into a bare web view. The direct steps run after the
// banner of their column, on the engine the banner left warm: their page
// load reuses its process and TLS connection. The cold banner's page answer
// comes after "ORMA_getSdkConstants", which is asked first after a load.
//
// Run from build/bench/ with a display: xvfb-run -a ./AdRoadBenchmark

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ads/foundation/ORVNotificationCenter.h"
#include "ads/slot/ORVBannerView.h"
#include "ads/slot/ORVSlot.h"
#include "ads/web/ORVSDKCoreController.h"
#include "ads/web/ORVWebViewDelegate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIViewController.h"
#include "platform/web/UIWebView.h"
#include "tools/adserver/AdServer.h"
#include "bench/support/AdServerHosts.h"
#include "bench/support/MainLoop.h"
#include "bench/support/ShownScreen.h"

namespace {

constexpr double kColdGoalSeconds = 1.0;
constexpr double kWarmGoalSeconds = 0.3;
constexpr double kDeadlineSeconds = 30;
// The first banner is asked for as in the application: some time after its
// launch, once the user has found an article (the tour takes 3 s for it).
constexpr double kLaunchToFirstRequestSeconds = 1.0;
// Between two measured steps, as between two screens in the application
// (a push and the detail screen's 0.1 s delay): a web process left by a
// view comes back for reuse once it has closed that view's page, and a page
// loaded at once would start a process of its own instead.
constexpr double kBetweenScreensSeconds = 0.5;
const char* const kAdUnitID = "ov-app-pub-4817290365518024/6152093847";

std::string textOf(const NSNotificationPtr& notification, const char* key) {
  auto info = notification->userInfo();
  auto value = info ? std::dynamic_pointer_cast<NSString>(info->objectForKey(key)) : nullptr;
  return value ? value->str() : std::string();
}

// Moments of one banner's road, in seconds from its request (0 = not seen).
struct Road {
  double pageAsked = 0;        // the page's request reached the server
  double pageLoaded = 0;       // the SDK-core page's first finished load
  double pageAnswered = 0;     // the page's "loadAdURL" message reached the bridge
  double answerDelivered = 0;  // the slot holds the answer (state: received ad URL)
  double serverAsked = 0;      // the ad request reached the server
  double fetched = 0;          // the HTML went into the slot's web view (state: rendering)
  double finishedLoad = 0;     // the banner's web view finished its load
  double delegateCalled = 0;   // the banner's delegate heard of the ad
  std::string adURL;
  std::string outcome = "no answer";
};

class Outcome : public ORVBannerViewDelegate {
 public:
  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>&) override {
    outcome = "loaded";
    at = now();
  }
  void adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>&, const std::shared_ptr<NSError>&) override {
    outcome = "failed";
    at = now();
  }
  std::string outcome;
  double at = 0;
};

class ServerClock {
 public:
  explicit ServerClock(AdServer& server) {
    server.setRequestObserver([this](const AdServer::RecordedRequest& recorded) {
      std::lock_guard guard(lock_);
      if (recorded.request.path == AdServer::kSDKCorePagePath && !pageRequest_) pageRequest_ = now();
      if (recorded.request.path == AdServer::kAdPath && !adRequest_) adRequest_ = now();
    });
  }
  void reset() {
    std::lock_guard guard(lock_);
    adRequest_.reset();
    pageRequest_.reset();
  }
  double pageRequest() const {
    std::lock_guard guard(lock_);
    return pageRequest_.value_or(0);
  }
  double adRequest() const {
    std::lock_guard guard(lock_);
    return adRequest_.value_or(0);
  }

 private:
  mutable std::mutex lock_;
  std::optional<double> adRequest_;
  std::optional<double> pageRequest_;
};

Road measureBanner(const std::shared_ptr<UIViewController>& screen, ServerClock& server) {
  auto outcome = std::make_shared<Outcome>();
  auto banner = ORVBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, 518));
  banner->setAdUnitID(std::string(kAdUnitID));
  banner->setDelegate(outcome);
  banner->setRootViewController(screen);
  screen->view()->addSubview(banner);
  server.reset();

  Road road;
  double pageLoaded = 0, pageAnswered = 0, answerDelivered = 0, fetched = 0, finishedLoad = 0;
  // Heard from any sender: a loaded page answers inside loadRequest, and the
  // first request is what makes the page. Its messages are told apart by
  // their sender once it exists.
  auto isPage = [](const NSNotificationPtr& n) {
    return n->object().get() == ORVSDKCoreController::sharedInstance()->activeSDKCoreWebView()->webView().get();
  };
  auto center = ORVNotificationCenter::defaultCenter();
  std::vector<id> tokens;
  tokens.push_back(center->addObserverForName(kORVWebViewDidFinishLoadNotification, nullptr, [&](const NSNotificationPtr& n) {
    if (n->object().get() == banner->webView().get()) {
      if (!finishedLoad) finishedLoad = now();
    } else if (isPage(n) && !pageLoaded) {
      pageLoaded = now();
    }
  }));
  tokens.push_back(center->addObserverForName(kORVDidReceiveWebActionNotification, nullptr, [&](const NSNotificationPtr& n) {
    if (isPage(n) && textOf(n, "a") == "loadAdURL" && !pageAnswered) pageAnswered = now();
  }));
  tokens.push_back(center->addObserverForName("loadAdURL", nullptr, [&](const NSNotificationPtr& n) {
    if (isPage(n)) road.adURL = textOf(n, "url");
  }));
  const double started = now();
  banner->loadRequest(ORVRequest::request());
  auto slot = banner->slot();
  runMainLoopUntil([&] { return !outcome->outcome.empty(); }, kDeadlineSeconds,
                   [&] {
                     const long state = slot->state();
                     if (!answerDelivered && state >= ORVSlotStateReceivedAdURL) answerDelivered = now();
                     if (!fetched && state >= ORVSlotStateRenderingAd) fetched = now();
                   });
  for (const auto& token : tokens) center->removeObserver(token);

  auto since = [started](double moment) { return moment ? moment - started : 0; };
  road.pageAsked = since(server.pageRequest());
  road.pageLoaded = since(pageLoaded);
  road.pageAnswered = since(pageAnswered);
  road.answerDelivered = since(answerDelivered);
  road.serverAsked = since(server.adRequest());
  road.fetched = since(fetched);
  road.finishedLoad = since(finishedLoad);
  road.delegateCalled = since(outcome->at);
  if (!outcome->outcome.empty()) road.outcome = outcome->outcome;
  banner->setDelegate(nullptr);
  banner->removeFromSuperview();
  return road;
}

// --- the same steps done directly ---

class BareDelegate : public UIWebViewDelegate {
 public:
  bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>&, const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType) override {
    const NSURLPtr& url = request->URL();
    if (url && url->scheme() == "omsg") {
      if (url->absoluteString().find("/loadAdURL") != std::string::npos && !answered) answered = now();
      return false;
    }
    return true;
  }
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { finished = now(); }
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSErrorPtr&) override { failed = true; }
  double finished = 0;
  double answered = 0;
  bool failed = false;
};

struct Direct {
  double pageLoad = 0;
  double buildAdURL = 0;
  double fetch = 0;
  double render = 0;
};

// The SDK-core page loaded into a new bare web view, then asked for an ad URL.
void measureBarePage(const AdServer& server, const std::shared_ptr<UIViewController>& screen, Direct& direct) {
  auto delegate = std::make_shared<BareDelegate>();
  auto webView = std::make_shared<UIWebView>(CGRectZero);
  webView->setDelegate(delegate);
  screen->view()->addSubview(webView);
  double started = now();
  webView->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(server.sdkCorePageURL())));
  runMainLoopUntil([&] { return delegate->finished || delegate->failed; }, kDeadlineSeconds);
  direct.pageLoad = delegate->finished ? delegate->finished - started : 0;

  started = now();
  webView->stringByEvaluatingJavaScriptFromString(
      "ORMA_buildAdURL('{\"slotname\":\"" + std::string(kAdUnitID) + "\",\"request_id\":\"1\"}');");
  runMainLoopUntil([&] { return delegate->answered != 0; }, kDeadlineSeconds);
  direct.buildAdURL = delegate->answered ? delegate->answered - started : 0;
  webView->setDelegate(nullptr);
  webView->removeFromSuperview();
}

size_t collect(char* data, size_t size, size_t count, void* into) {
  static_cast<std::string*>(into)->append(data, size * count);
  return size * count;
}

// The ad URL fetched with a libcurl easy handle of its own; answers the body.
std::string fetchWithCurl(const std::string& url, const std::string& certificatePEM, Direct& direct) {
  std::string body;
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_blob certificate{const_cast<char*>(certificatePEM.data()), certificatePEM.size(), CURL_BLOB_COPY};
  curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &certificate);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  const double started = now();
  const CURLcode result = curl_easy_perform(easy);
  direct.fetch = result == CURLE_OK ? now() - started : 0;
  curl_easy_cleanup(easy);
  return body;
}

void measureBareRender(const std::string& html, const std::string& baseURL,
                       const std::shared_ptr<UIViewController>& screen, Direct& direct) {
  auto delegate = std::make_shared<BareDelegate>();
  auto webView = std::make_shared<UIWebView>(CGRectMake(0, 518, 320, 50));
  webView->setDelegate(delegate);
  screen->view()->addSubview(webView);
  const double started = now();
  webView->loadHTMLString(html, NSURL::URLWithString(baseURL));
  runMainLoopUntil([&] { return delegate->finished || delegate->failed; }, kDeadlineSeconds);
  direct.render = delegate->finished ? delegate->finished - started : 0;
  webView->setDelegate(nullptr);
  webView->removeFromSuperview();
}

Direct measureDirect(AdServer& server, const std::shared_ptr<UIViewController>& screen, const std::string& adURL) {
  Direct direct;
  measureBarePage(server, screen, direct);
  if (!adURL.empty()) {
    const std::string html = fetchWithCurl(adURL, server.certificatePEM(), direct);
    measureBareRender(html, adURL, screen, direct);
  }
  return direct;
}

// --- the table ---

std::string ms(double seconds) {
  if (seconds <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.0f ms", seconds * 1000);
  return text;
}

void printRow(const char* phase, double road, double direct) {
  std::printf("  %-44s %10s %10s\n", phase, ms(road).c_str(), ms(direct).c_str());
}

void printRoad(const char* title, const Road& road, const Direct& direct, double goal) {
  // A warm page is already loaded: its URL is asked for at once.
  const double askedFrom = road.pageLoaded;
  std::printf("%s (outcome: %s)\n", title, road.outcome.c_str());
  std::printf("  %-44s %10s %10s\n", "phase", "banner", "direct");
  printRow("SDK-core page load", road.pageLoaded, direct.pageLoad);
  printRow("  ...of which until the server had the request", road.pageAsked, 0);
  printRow("ORMA_buildAdURL answer (page's message)", road.pageAnswered - askedFrom, direct.buildAdURL);
  printRow("  ...answer handed to the slot", road.answerDelivered - road.pageAnswered, 0);
  printRow("ad fetch (answer to HTML in the web view)", road.fetched - road.answerDelivered, direct.fetch);
  printRow("  ...of which until the server had the request", road.serverAsked - road.answerDelivered, 0);
  printRow("HTML render to the finished load", road.finishedLoad - road.fetched, direct.render);
  printRow("delegate's call", road.delegateCalled - road.finishedLoad, 0);
  std::printf("  %-44s %10s   goal %s: %s\n", "request to delegate", ms(road.delegateCalled).c_str(),
              ms(goal).c_str(), road.delegateCalled > 0 && road.delegateCalled < goal ? "met" : "NOT met");
}

}  // namespace

int main() {
  AdServer server;
  pointAdsClientAt(server);
  ServerClock serverClock(server);

  UIApplicationLaunch(nullptr, nullptr, nullptr);
  const ShownScreen shown = showScreen();
  const auto& screen = shown.screen;

  auto runMainLoopFor = [](double seconds) {
    NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(seconds));
  };
  runMainLoopFor(kLaunchToFirstRequestSeconds);
  const Road cold = measureBanner(screen, serverClock);
  runMainLoopFor(kBetweenScreensSeconds);
  const Direct coldDirect = measureDirect(server, screen, cold.adURL);
  runMainLoopFor(kBetweenScreensSeconds);
  const Road warm = measureBanner(screen, serverClock);
  runMainLoopFor(kBetweenScreensSeconds);
  const Direct warmDirect = measureDirect(server, screen, warm.adURL);

  std::printf("One banner ad from the loopback ad server, phase by phase\n");
  printRoad("Cold first ad, 1 s after the application's launch", cold, coldDirect, kColdGoalSeconds);
  printRoad("Warm second ad, another banner", warm, warmDirect, kWarmGoalSeconds);
  std::fflush(stdout);
  const bool met = cold.delegateCalled > 0 && cold.delegateCalled < kColdGoalSeconds && warm.delegateCalled > 0 &&
                   warm.delegateCalled < kWarmGoalSeconds;
  std::_Exit(met ? 0 : 1);
}
