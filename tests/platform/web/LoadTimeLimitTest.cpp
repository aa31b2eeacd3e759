// A load whose time limit runs out fails once, with the time-out error,
// whether its server took the request and kept silent or its web process
// never began the load (too busy to, as on a loaded machine); what the
// engine reports of that load afterwards is not taken for another end, nor
// for the end of the fallback page loaded in its place.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <memory>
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
  std::vector<std::string> events;
};

class LoadTimeLimitTest : public testing::TestWithParam<TimeLimitCase> {};

TEST_P(LoadTimeLimitTest, FailsOnceWithTheTimeOutAndTheFallbackPageLoads) {
  HTTPTestServer server;
  HTTPTestServer::Response silent;
  silent.neverAnswer = true;
  server.setFallback([silent](const HTTPTestServer::Request&) { return silent; });
  const std::string pageURL = server.url("/page.html");
  auto webView = std::make_shared<UIWebView>();
  auto delegate = std::make_shared<FallingBackDelegate>(NSURL::URLWithString(pageURL));
  std::unique_ptr<HeldWebProcesses> held;
  if (GetParam().webProcessHeld) {
    // The view's web process is running before it is held.
    auto earlier = std::make_shared<UIWebView>();
    earlier->loadHTMLString("<p>earlier</p>", NSURL::URLWithString("http://127.0.0.1/earlier.html"));
    ASSERT_TRUE(spinMainContextUntil([&] { return !earlier->isLoading(); }, kDeadlineSeconds));
    held = std::make_unique<HeldWebProcesses>();
    ASSERT_GT(held->count(), 0u);
  }
  webView->setDelegate(delegate);

  webView->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(pageURL), NSURLRequestUseProtocolCachePolicy,
                                                    kTimeLimitSeconds));
  const bool failed = spinMainContextUntil([&] { return !delegate->failingURLs.empty(); }, kDeadlineSeconds);
  if (held) {
    EXPECT_TRUE(server.requests().empty()) << "the held process reached the server";
    held->release();
  }
  ASSERT_TRUE(failed) << "the load outlived its time limit";
  EXPECT_EQ(delegate->failingURLs, std::vector<std::string>{pageURL});
  EXPECT_FALSE(delegate->loadingWhenFailed);

  // Whatever the engine still had to say of the given-up load came before
  // the fallback's start.
  ASSERT_TRUE(spinMainContextUntil([&] { return delegate->count("finish") > 0; }, kDeadlineSeconds));
  EXPECT_EQ(delegate->events, GetParam().events);
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "fallback");
}

INSTANTIATE_TEST_SUITE_P(
    Loads, LoadTimeLimitTest,
    testing::Values(
        TimeLimitCase{"ServerTookTheRequestAndKeptSilent", false,
                      {"start", "fail NSURLErrorDomain -1001", "start", "finish"}},
        TimeLimitCase{"WebProcessNeverBeganTheLoad", true, {"fail NSURLErrorDomain -1001", "start", "finish"}}),
    [](const testing::TestParamInfo<TimeLimitCase>& info) { return std::string(info.param.name); });

}  // namespace
