// How long the main loop stalls while a banner's creative floods the bridge
// with 10,000 "omsg" messages in one burst (goal: under 100 ms), or with
// messages larger and more numerous than any ad sends (300 questions about
// 20,000 addresses, app events of a megabyte: their addresses alone cost
// the web engine its own stalls, shown by the plain web view), beside an
// ordinary banner on a cold and on a warm web engine. A repeating timer
// ticks every 5 ms on the main loop; a stall is how late a tick comes.
// The banners are the real ones, served by the loopback ad server. The same
// two pages then load in a plain web view whose delegate only refuses the
// messages: what stalls there is the web engine's own work, not the bridge's.
//
// Run from build/bench/ with a display: xvfb-run -a ./HostileCreativeStallBenchmark

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "bench/support/AdServerHosts.h"
#include "bench/support/MainLoop.h"
#include "bench/support/ShownScreen.h"
#include "ads/slot/ORVBannerView.h"
#include "ads/web/ORVWebViewDelegate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/ui/UIViewController.h"
#include "platform/web/UIWebView.h"
#include "tools/adserver/AdServer.h"
#include "tools/adserver/AdServerText.h"

namespace {

constexpr double kTickSeconds = 0.005;
constexpr double kStallGoalMilliseconds = 100;
constexpr double kLoadDeadlineSeconds = 120;
// The flood is over once no message has reached the bridge for this long.
constexpr double kQuietSeconds = 1.0;
const char* const kAdUnitID = "ov-app-pub-4817290365518024/6152093847";
const char* const kFloodFixture = "hostile-omsg-flood.html";
const char* const kLargeMessagesFixture = "hostile-large-messages.html";

// The longest lateness of a repeating main-loop timer since the last reset.
class StallMeter {
 public:
  StallMeter() {
    timer_ = NSTimer::scheduledTimerWithTimeInterval(kTickSeconds, true, [this](NSTimer*) { tick(); });
  }
  ~StallMeter() { timer_->invalidate(); }
  void reset() {
    longest_ = 0;
    longestEnded_ = 0;
    last_ = now();
  }
  double longestMilliseconds() const { return longest_ * 1000; }
  // When the tick that ended the longest stall came.
  double longestEnded() const { return longestEnded_; }

 private:
  void tick() {
    const double time = now();
    if (time - last_ - kTickSeconds > longest_) {
      longest_ = time - last_ - kTickSeconds;
      longestEnded_ = time;
    }
    last_ = time;
  }
  std::shared_ptr<NSTimer> timer_;
  double last_ = now();
  double longest_ = 0;
  double longestEnded_ = 0;
};

class LoadOutcome : public ORVBannerViewDelegate {
 public:
  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>&) override { outcome = "loaded"; }
  void adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>&,
                                         const std::shared_ptr<NSError>&) override {
    outcome = "failed";
  }
  std::string outcome;
};

struct Run {
  double longestStallMilliseconds = 0;
  std::string outcome = "no answer";
  long messages = 0;
  double messageSeconds = 0;
  // Seconds from the start of the load: its end, the first and last message
  // and the end of the longest stall, to tell which phase stalled.
  double loadEnded = 0;
  double firstMessage = 0;
  double lastMessage = 0;
  double longestStallEnded = 0;
};

void recordTimes(Run& run, const StallMeter& meter, double started, double ended, double firstMessage,
                 double lastMessage) {
  run.longestStallMilliseconds = meter.longestMilliseconds();
  run.messageSeconds = run.messages ? lastMessage - firstMessage : 0;
  run.loadEnded = ended - started;
  run.firstMessage = run.messages ? firstMessage - started : 0;
  run.lastMessage = run.messages ? lastMessage - started : 0;
  run.longestStallEnded = meter.longestEnded() - started;
}

// Loads one banner with the server's current ad and measures until its load
// has ended, its page has gone quiet on the bridge and, when given, the
// creative says it is done (refused messages reach no observer).
Run measureBanner(const std::shared_ptr<UIViewController>& screen, StallMeter& meter,
                  const std::function<bool()>& creativeDone = nullptr) {
  auto delegate = std::make_shared<LoadOutcome>();
  auto banner = ORVBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, 518));
  banner->setAdUnitID(std::string(kAdUnitID));
  banner->setDelegate(delegate);
  banner->setRootViewController(screen);
  screen->view()->addSubview(banner);

  Run run;
  double firstMessage = 0, lastMessage = 0;
  const NSObject* page = banner->webView().get();
  id token = NSNotificationCenter::defaultCenter()->addObserverForName(
      kORVDidReceiveWebActionNotification, page, [&](const NSNotificationPtr&) {
        lastMessage = now();
        if (run.messages++ == 0) firstMessage = lastMessage;
      });

  meter.reset();
  const double started = now();
  banner->loadRequest(ORVRequest::request());
  runMainLoopUntil([&] { return !delegate->outcome.empty(); }, kLoadDeadlineSeconds);
  const double ended = now();
  runMainLoopUntil(
      [&] { return now() - std::max(lastMessage, ended) > kQuietSeconds && (!creativeDone || creativeDone()); },
      kLoadDeadlineSeconds);
  if (!delegate->outcome.empty()) run.outcome = delegate->outcome;
  recordTimes(run, meter, started, ended, firstMessage, lastMessage);

  NSNotificationCenter::defaultCenter()->removeObserver(token);
  banner->setDelegate(nullptr);
  banner->removeFromSuperview();
  return run;
}

// Refuses every message at once and counts it; allows everything else.
class RefusingDelegate : public UIWebViewDelegate {
 public:
  bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>&,
                                         const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType) override {
    const NSURLPtr& url = request->URL();
    if (!url || url->scheme() != "omsg") return true;
    lastMessage = now();
    if (messages++ == 0) firstMessage = lastMessage;
    return false;
  }
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { outcome = "loaded"; }
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSErrorPtr&) override {
    outcome = "failed";
  }
  std::string outcome;
  long messages = 0;
  double firstMessage = 0, lastMessage = 0;
};

// A hostile page straight from the server's fixture, in a plain web view
// with no bridge behind it, measured as a banner is.
Run measurePlainWebView(const AdServer& server, const std::shared_ptr<UIViewController>& screen, StallMeter& meter,
                        const char* fixture) {
  auto delegate = std::make_shared<RefusingDelegate>();
  auto webView = std::make_shared<UIWebView>(CGRectMake(0, 518, 320, 50));
  webView->setDelegate(delegate);
  screen->view()->addSubview(webView);
  const std::string page = replacingAll(adServerFixture(fixture), "{{HTTP_ORIGIN}}", server.httpOrigin());

  Run run;
  meter.reset();
  const double started = now();
  webView->loadHTMLString(page, NSURL::URLWithString(server.httpOrigin() + "/"));
  runMainLoopUntil([&] { return !delegate->outcome.empty(); }, kLoadDeadlineSeconds);
  const double ended = now();
  runMainLoopUntil([&] { return now() - std::max(delegate->lastMessage, ended) > kQuietSeconds; },
                   kLoadDeadlineSeconds);
  if (!delegate->outcome.empty()) run.outcome = delegate->outcome;
  run.messages = delegate->messages;
  recordTimes(run, meter, started, ended, delegate->firstMessage, delegate->lastMessage);

  webView->setDelegate(nullptr);
  webView->removeFromSuperview();
  return run;
}

void print(const char* what, const Run& run) {
  std::printf("  %-34s longest stall %8.1f ms   page %-9s messages %6ld in %.2f s\n", what,
              run.longestStallMilliseconds, run.outcome.c_str(), run.messages, run.messageSeconds);
  std::printf("  %-34s load ended %6.0f ms, messages %6.0f to %6.0f ms, longest stall ended %6.0f ms\n", "",
              run.loadEnded * 1000, run.firstMessage * 1000, run.lastMessage * 1000, run.longestStallEnded * 1000);
}

}  // namespace

int main() {
  AdServer server;
  pointAdsClientAt(server);

  const ShownScreen shown = showScreen();
  const auto& screen = shown.screen;
  StallMeter meter;

  server.setAdResponse(AdServer::htmlAd());
  const Run cold = measureBanner(screen, meter);
  const Run warm = measureBanner(screen, meter);
  server.setAdResponse(AdServer::htmlAd(kFloodFixture));
  const Run flood = measureBanner(screen, meter);
  server.setAdResponse(AdServer::htmlAd(kLargeMessagesFixture));
  // The creative reports the answers it got once it has sent everything.
  const Run large = measureBanner(screen, meter, [&] {
    for (const auto& request : server.requestsTo(AdServer::kCreativeReportPath)) {
      if (request.target.find("answers=") != std::string::npos) return true;
    }
    return false;
  });
  const Run plainFlood = measurePlainWebView(server, screen, meter, kFloodFixture);
  const Run plainLarge = measurePlainWebView(server, screen, meter, kLargeMessagesFixture);

  std::printf("Main loop stalls (a %.0f ms timer's lateness), real banners from the loopback ad server\n",
              kTickSeconds * 1000);
  print("ordinary banner, cold web engine", cold);
  print("ordinary banner, warm web engine", warm);
  print("10,000-message flood", flood);
  print("large and many messages", large);
  print("the flood, plain web view", plainFlood);
  print("large messages, plain web view", plainLarge);
  std::printf("  flood goal: longest stall under %.0f ms: %s\n", kStallGoalMilliseconds,
              flood.longestStallMilliseconds < kStallGoalMilliseconds ? "met" : "NOT met");
  std::fflush(stdout);
  std::_Exit(flood.longestStallMilliseconds < kStallGoalMilliseconds ? 0 : 1);
}
