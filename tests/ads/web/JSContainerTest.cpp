// The script container against a loopback page: calls made before the page
// has loaded wait and run in order once it has, a first load that fails is
// replaced by the fallback HTML, and after loading the delegate (if any)
// decides where the page may go.
#include <gtest/gtest.h>

#include <chrono>

#include "ads/web/ORVJSContainer.h"
#include "tests/ads/web/WebEngineWarmUp.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/servers/HTTPTestServer.h"

namespace {

// Long enough for a web engine starting up on a loaded machine.
constexpr double kLoadTimeout = 60;
const char* const kPage = "<html><head><script>var calls = ['page'];</script></head><body></body></html>";
const char* const kFallback = "<html><head><script>var calls = ['fallback'];</script></head><body></body></html>";

class ContainerEvents : public ORVJSContainerDelegate {
 public:
  void didStartLoadInJSContainer(const std::shared_ptr<ORVJSContainer>&) override { events.push_back("start"); }
  void didFinishLoadInJSContainer(const std::shared_ptr<ORVJSContainer>& container) override {
    // The waiting calls have run by now.
    events.push_back("finish " + container->stringByEvaluatingJavaScriptFromString("calls.join()"));
  }
  bool containerShouldStartLoadWithRequest(const std::shared_ptr<ORVJSContainer>&,
                                           const std::shared_ptr<NSURLRequest>& request,
                                           UIWebViewNavigationType) override {
    events.push_back("should " + request->URL()->path());
    return allowNavigations;
  }
  std::vector<std::string> events;
  bool allowNavigations = false;
};

class JSContainerTest : public testing::Test {
 protected:
  void SetUp() override {
    webView = warmedUpWebView();
    ASSERT_TRUE(webView);
  }
  void serve(HTTPTestServer::Response page) {
    server.setFallback([page](const HTTPTestServer::Request&) { return page; });
  }
  std::shared_ptr<ORVJSContainer> containerOnServer() {
    // In a view whose web process already runs, the page need not wait for
    // a process to start, which on a busy machine can outlast the
    // container's five seconds.
    return ORVJSContainer::initWithURLFallbackDataWebView(NSURL::URLWithString(server.url("/controller.html")),
                                                          NSData::dataWithString(kFallback), webView);
  }
  static bool loaded(const std::shared_ptr<ORVJSContainer>& container) {
    return runMainLoopUntil([&] { return container->isLoaded(); }, kLoadTimeout);
  }
  static std::string calls(const std::shared_ptr<ORVJSContainer>& container) {
    return container->stringByEvaluatingJavaScriptFromString("calls.join()");
  }

  HTTPTestServer server;
  std::shared_ptr<UIWebView> webView;
};

TEST_F(JSContainerTest, CallsBeforeTheLoadWaitAndRunInOrderOnceItHasFinished) {
  auto page = HTTPTestServer::Response::text(kPage, "text/html");
  page.delayMs = 300;
  serve(page);
  auto container = containerOnServer();

  for (const char* name : {"a", "b", "c"}) {
    EXPECT_FALSE(container->invokeJavaScriptFromString(std::string("calls.push('") + name + "')"));
  }
  EXPECT_EQ(container->pendingExpressions().size(), 3u);

  ASSERT_TRUE(loaded(container));
  EXPECT_EQ(calls(container), "page,a,b,c");
  EXPECT_TRUE(container->pendingExpressions().empty());
  EXPECT_TRUE(container->invokeJavaScriptFromString("calls.push('d')"));
  EXPECT_EQ(calls(container), "page,a,b,c,d");
}

TEST_F(JSContainerTest, EvaluatingBeforeTheLoadWorksOnThePageAsItIsAndQueuesNothing) {
  HTTPTestServer::Response silent;
  silent.neverAnswer = true;
  serve(silent);
  auto container = containerOnServer();
  EXPECT_FALSE(container->invokeJavaScriptFromString("calls.push('a')"));
  EXPECT_EQ(container->stringByEvaluatingJavaScriptFromString("typeof calls + ' ' + (6 * 7)"), "undefined 42");
  EXPECT_EQ(container->pendingExpressions(), std::vector<std::string>{"calls.push('a')"});
  EXPECT_FALSE(container->isLoaded());
}

// The fallback stands in for the page while it is away: the calls wait for
// the page, which is asked for again later and then runs them in order.
TEST_F(JSContainerTest, AFirstLoadThatFailsLoadsTheFallbackUnderThePagesAddress) {
  HTTPTestServer::Response broken;
  broken.dropConnection = true;
  serve(broken);
  auto container = containerOnServer();
  EXPECT_FALSE(container->invokeJavaScriptFromString("calls.push('a')"));

  ASSERT_TRUE(runMainLoopUntil([&] { return calls(container) == "fallback"; }, kLoadTimeout));
  EXPECT_EQ(container->stringByEvaluatingJavaScriptFromString("location.href"), server.url("/controller.html"));
  EXPECT_FALSE(container->isLoaded());
  EXPECT_FALSE(container->invokeJavaScriptFromString("calls.push('b')"));
  EXPECT_EQ(container->pendingExpressions(), (std::vector<std::string>{"calls.push('a')", "calls.push('b')"}));

  serve(HTTPTestServer::Response::text(kPage, "text/html"));
  ASSERT_TRUE(loaded(container)) << "the page is asked for again";
  EXPECT_EQ(calls(container), "page,a,b");
  EXPECT_TRUE(container->pendingExpressions().empty());
  EXPECT_FALSE(container->initialLoadSequence());
  EXPECT_FALSE(container->failureLoadSequence());
}

// A page whose server takes the request and never answers is given up
// after five seconds for the fallback, under the page's address. The wait
// is timed to the moment the container gives up, before the fallback loads:
// how long a busy web engine then takes to show the fallback is not the
// fallback's time. A loop that runs late on a busy machine is late by far
// less than the five seconds that tell a later fallback apart.
TEST_F(JSContainerTest, APageThatNeverAnswersGivesWayToTheFallbackAfterFiveSeconds) {
  HTTPTestServer::Response silent;
  silent.neverAnswer = true;
  serve(silent);
  auto container = containerOnServer();
  // The page's time runs from its request, the container's last step.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(container->invokeJavaScriptFromString("calls.push('a')"));
  runMainLoopFor(3);
  EXPECT_FALSE(container->isLoaded()) << "the page still has time";

  ASSERT_TRUE(runMainLoopUntil([&] { return container->failureLoadSequence() || container->isLoaded(); },
                               kLoadTimeout));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(waited, 4.5);
  EXPECT_LT(waited, 10);
  ASSERT_TRUE(runMainLoopUntil([&] { return calls(container) == "fallback"; }, kLoadTimeout));
  EXPECT_EQ(container->pendingExpressions(), std::vector<std::string>{"calls.push('a')"}) << "kept for the page";
  EXPECT_EQ(container->stringByEvaluatingJavaScriptFromString("location.href"), server.url("/controller.html"));
}

TEST_F(JSContainerTest, WithoutAnAddressTheFallbackServesAtOnce) {
  auto container = ORVJSContainer::initWithURLFallbackData(nullptr, NSData::dataWithString(kFallback));
  EXPECT_FALSE(container->invokeJavaScriptFromString("calls.push('a')"));
  ASSERT_TRUE(loaded(container));
  EXPECT_EQ(calls(container), "fallback,a");
}

TEST_F(JSContainerTest, AfterLoadingTheDelegateDecidesWhereThePageGoes) {
  serve(HTTPTestServer::Response::text(kPage, "text/html"));
  auto container = containerOnServer();
  auto events = std::make_shared<ContainerEvents>();
  container->setDelegate(events);
  ASSERT_TRUE(loaded(container));
  ASSERT_TRUE(runMainLoopUntil([&] { return !events->events.empty(); }, kLoadTimeout));
  EXPECT_EQ(events->events, std::vector<std::string>{"finish page"}) << "its own load is not asked about";

  container->stringByEvaluatingJavaScriptFromString("location.href = '/elsewhere.html'");
  ASSERT_TRUE(runMainLoopUntil([&] { return events->events.size() > 1; }, kLoadTimeout));
  EXPECT_EQ(events->events.back(), "should /elsewhere.html");
  EXPECT_EQ(calls(container), "page") << "the refused navigation leaves the page";

  events->allowNavigations = true;
  container->stringByEvaluatingJavaScriptFromString("location.href = '/next.html'");
  ASSERT_TRUE(runMainLoopUntil([&] { return events->events.size() >= 4 && events->events.back() != "start"; },
                               kLoadTimeout));
  EXPECT_EQ(events->events, (std::vector<std::string>{"finish page", "should /elsewhere.html", "should /next.html",
                                                      "start", "finish page"}));
  EXPECT_TRUE(container->isLoaded());
}

TEST_F(JSContainerTest, WithoutADelegateNavigationsAfterLoadingAreAllowed) {
  serve(HTTPTestServer::Response::text(kPage, "text/html"));
  auto container = containerOnServer();
  ASSERT_TRUE(loaded(container));
  container->stringByEvaluatingJavaScriptFromString("location.href = '/next.html'");
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        for (const auto& request : server.requests()) {
          if (request.path == "/next.html") return true;
        }
        return false;
      },
      kLoadTimeout));
}

}  // namespace
