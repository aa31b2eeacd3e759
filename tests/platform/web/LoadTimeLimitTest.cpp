// A load whose time limit runs out fails once, with the time-out error,
// whether its server took the request and kept silent or its web process
// never began the load (too busy to, as on a loaded machine); what the
// engine reports of that load afterwards is not taken for another end, nor
// for the end of the fallback page loaded in its place.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/foundation/MainContextSpin.h"
#include "platform/web/UIWebView.h"
#include "tests/support/servers/HTTPTestServer.h"
#include "tests/support/web/WebProcessEnding.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

constexpr double kTimeLimitSeconds = 2;

// Loads a fallback page in place of a page that failed, under the failed
// page's address, as the ads' script container does.
class FallingBackDelegate : public UIWebViewDelegate {
 public:
  explicit FallingBackDelegate(NSURLPtr pageURL) : pageURL_(std::move(pageURL)) {}
  void webViewDidStartLoad(const std::shared_ptr<UIWebView>&) override { events.push_back("start"); }
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { events.push_back("finish"); }
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>& webView, const NSErrorPtr& error) override {
    events.push_back("fail " + error->domain() + " " + std::to_string(error->code()));
    auto failingURL = as<NSString>(error->userInfo()->objectForKey(NSURLErrorFailingURLStringErrorKey));
    failingURLs.push_back(failingURL ? failingURL->str() : "");
    loadingWhenFailed = webView->isLoading();
    webView->loadHTMLString("<title>fallback</title>", pageURL_);
  }
  std::size_t count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }

  std::vector<std::string> events;
  std::vector<std::string> failingURLs;
  bool loadingWhenFailed = true;

 private:
  NSURLPtr pageURL_;
};

// Holds this program's web processes still, as a machine too busy to run
// them would, until released.
class HeldWebProcesses {
 public:
  HeldWebProcesses() : held_(webProcessIds()) {
    for (pid_t process : held_) kill(process, SIGSTOP);
  }
  ~HeldWebProcesses() { release(); }
  HeldWebProcesses(const HeldWebProcesses&) = delete;
  HeldWebProcesses& operator=(const HeldWebProcesses&) = delete;
  void release() {
    for (pid_t process : held_) kill(process, SIGCONT);
    held_.clear();
  }
  std::size_t count() const { return held_.size(); }

 private:
  std::vector<pid_t> held_;
};

struct TimeLimitCase {
  const char* name;
  bool webProcessHeld;
};

void PrintTo(const TimeLimitCase& timeLimitCase, std::ostream* out) { *out << timeLimitCase.name; }

class LoadTimeLimitTest : public testing::TestWithParam<TimeLimitCase> {};

TEST_P(LoadTimeLimitTest, FailsOnceWithTheTimeOutAndTheFallbackPageLoads) {
  HTTPTestServer server;
  HTTPTestServer::Response silent;
  silent.neverAnswer = true;
  server.setFallback([silent](const HTTPTestServer::Request&) { return silent; });
  const std::string pageURL = server.url("/page.html");
  auto webView = std::make_shared<UIWebView>();
  auto delegate = std::make_shared<FallingBackDelegate>(NSURL::URLWithString(pageURL));
  webView->setDelegate(delegate);
  // The view's web process runs before the load with a time limit begins
  // (and before it is held).
  webView->loadHTMLString("<p>earlier</p>", NSURL::URLWithString("http://127.0.0.1/earlier.html"));
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return delegate->count("finish") == 1; }));
  delegate->events.clear();
  std::unique_ptr<HeldWebProcesses> held;
  if (GetParam().webProcessHeld) {
    held = std::make_unique<HeldWebProcesses>();
    ASSERT_GT(held->count(), 0u);
  }

  webView->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(pageURL), NSURLRequestUseProtocolCachePolicy,
                                                    kTimeLimitSeconds));
  const bool failed = spinMainContextUntilInTime([&] { return !delegate->failingURLs.empty(); });
  if (held) {
    EXPECT_TRUE(server.requests().empty()) << "the held process reached the server";
    EXPECT_TRUE(delegate->events.empty() || delegate->events.front() != "start") << "the held process began the load";
    held->release();
  }
  ASSERT_TRUE(failed) << "the load outlived its time limit";
  EXPECT_EQ(delegate->failingURLs, std::vector<std::string>{pageURL});
  EXPECT_FALSE(delegate->loadingWhenFailed);

  // Whatever the engine still had to say of the given-up load came before
  // the fallback's start. The given-up load began (its start reported) if
  // its process took it up in time.
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return delegate->count("finish") > 0; }));
  std::vector<std::string> events = delegate->events;
  if (!events.empty() && events.front() == "start") events.erase(events.begin());
  EXPECT_EQ(events, (std::vector<std::string>{"fail NSURLErrorDomain -1001", "start", "finish"}));
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "fallback");
}

INSTANTIATE_TEST_SUITE_P(Loads, LoadTimeLimitTest,
                         testing::Values(TimeLimitCase{"ServerTookTheRequestAndKeptSilent", false},
                                         TimeLimitCase{"WebProcessNeverBeganTheLoad", true}),
                         [](const testing::TestParamInfo<TimeLimitCase>& info) { return std::string(info.param.name); });

}  // namespace
