// Web views work in web processes kept for reuse; after a burst of views
// only a few idle processes stay, each of which holds memory for nothing;
// a view outlives the end of its process, which the tests end only once it
// has started; a view given an idle process that has ended unnoticed still
// shows its first page; and the tests' waits for a page do not count the
// time its process takes to start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/MainContextSpin.h"
#include "platform/web/UIWebView.h"
#include "tests/support/servers/HTTPTestServer.h"
#include "tests/support/web/WebProcessEnding.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

int runningWebProcesses() { return static_cast<int>(webProcessIds().size()); }

class CountingDelegate : public UIWebViewDelegate {
 public:
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override {
    ++ended;
    ++finished;
  }
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSErrorPtr& error) override {
    ++ended;
    lastError = error;
  }
  void webViewWebContentProcessDidTerminate(const std::shared_ptr<UIWebView>&) override { ++terminated; }
  int ended = 0;
  int finished = 0;
  int terminated = 0;
  NSErrorPtr lastError;
};

TEST(WebProcesses, AfterManyViewsAtOnceOnlyAFewIdleProcessesStay) {
  constexpr int kViews = 10;
  constexpr int kMostIdleProcesses = 4;
  auto delegate = std::make_shared<CountingDelegate>();
  std::vector<std::shared_ptr<UIWebView>> views;
  for (int i = 0; i < kViews; ++i) {
    views.push_back(std::make_shared<UIWebView>());
    views.back()->setDelegate(delegate);
    views.back()->loadHTMLString("<p>view</p>", NSURL::URLWithString("http://127.0.0.1/view.html"));
  }
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return delegate->ended == kViews; }));
  EXPECT_GE(runningWebProcesses(), kViews) << "each live view has a process of its own";

  views.clear();
  EXPECT_TRUE(spinMainContextUntilInTime([&] { return runningWebProcesses() <= kMostIdleProcesses; }))
      << runningWebProcesses() << " web processes left";
}

// Ending processes waits for any still starting; one that shows a page has
// long since started, and taking it for one still starting held the test's
// main loop, and every timer on it, for minutes.
TEST(WebProcesses, AProcessThatShowsAPageIsNotTakenForOneStillStarting) {
  auto delegate = std::make_shared<CountingDelegate>();
  auto view = std::make_shared<UIWebView>();
  view->setDelegate(delegate);
  view->loadHTMLString("<p>shown</p>", NSURL::URLWithString("http://127.0.0.1/shown.html"));
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return delegate->ended == 1; }));
  ASSERT_EQ(view->stringByEvaluatingJavaScriptFromString("document.body.textContent"), "shown");
  const auto running = webProcessIds();
  ASSERT_FALSE(running.empty());
  for (pid_t process : running) EXPECT_FALSE(webProcessIsStarting(process)) << process;
}

// A view whose web process ended hears it, shows a page again on its next
// load, and so do the views made after it; a load under way when the
// process ended fails, once.
TEST(WebProcesses, ViewsWhoseProcessEndedKnowItAndLoadAgain) {
  HTTPTestServer server;
  // Only the process's end may end this load: the server never answers and
  // the load's time limit lies beyond the test's waits.
  server.route("/slow.html", [](const auto&) {
    auto response = HTTPTestServer::Response::text("<p>slow</p>", "text/html");
    response.neverAnswer = true;
    return response;
  });
  auto delegate = std::make_shared<CountingDelegate>();
  auto shown = std::make_shared<UIWebView>();
  shown->setDelegate(delegate);
  shown->loadHTMLString("<p>shown</p>", NSURL::URLWithString("http://127.0.0.1/shown.html"));
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return delegate->ended == 1; }));
  auto loadingDelegate = std::make_shared<CountingDelegate>();
  auto loading = std::make_shared<UIWebView>();
  loading->setDelegate(loadingDelegate);
  constexpr NSTimeInterval kBeyondTheTest = 600;
  loading->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(server.url("/slow.html")),
                                                    NSURLRequestUseProtocolCachePolicy, kBeyondTheTest));
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return !server.requests().empty(); }));

  ASSERT_GE(killWebProcesses(), 2u);
  ASSERT_TRUE(
      spinMainContextUntilInTime([&] { return delegate->terminated == 1 && loadingDelegate->terminated == 1; }))
      << "ends heard by the shown view " << delegate->terminated << ", by the loading one "
      << loadingDelegate->terminated;
  EXPECT_EQ(loadingDelegate->ended, 1);
  EXPECT_EQ(loadingDelegate->finished, 0);
  ASSERT_TRUE(loadingDelegate->lastError);
  EXPECT_EQ(loadingDelegate->lastError->code(), -1005);
  EXPECT_EQ(shown->stringByEvaluatingJavaScriptFromString("1 + 1"), "");

  shown->loadHTMLString("<p id='again'>again</p>", NSURL::URLWithString("http://127.0.0.1/again.html"));
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return delegate->ended == 2; }));
  EXPECT_EQ(delegate->finished, 2);
  EXPECT_EQ(shown->stringByEvaluatingJavaScriptFromString("document.getElementById('again').textContent"), "again");

  shown = nullptr;
  auto laterDelegate = std::make_shared<CountingDelegate>();
  for (int view = 0; view < 3; ++view) {
    auto later = std::make_shared<UIWebView>();
    later->setDelegate(laterDelegate);
    later->loadHTMLString("<p>later</p>", NSURL::URLWithString("http://127.0.0.1/later.html"));
    ASSERT_TRUE(spinMainContextUntilInTime([&] { return laterDelegate->ended == view + 1; })) << view;
    EXPECT_EQ(later->stringByEvaluatingJavaScriptFromString("document.body.textContent"), "later");
  }
  EXPECT_EQ(laterDelegate->finished, 3);
  EXPECT_EQ(laterDelegate->terminated, 0);
  EXPECT_EQ(loadingDelegate->ended, 1) << "the load that the end cut short failed once";
  EXPECT_EQ(loadingDelegate->terminated, 1);
}

// The engine learns of a process's end only when its main loop comes round
// to it; a view made before then is given an idle process that has ended.
TEST(WebProcesses, AViewGivenAnIdleProcessThatHasEndedShowsItsFirstPage) {
  auto delegate = std::make_shared<CountingDelegate>();
  auto earlier = std::make_shared<UIWebView>();
  earlier->setDelegate(delegate);
  earlier->loadHTMLString("<p>earlier</p>", NSURL::URLWithString("http://127.0.0.1/earlier.html"));
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return delegate->ended == 1; }));
  // Its process goes back to the idle ones once it has answered.
  earlier = nullptr;
  spinMainContextUntil([] { return false; }, 1);

  ASSERT_GE(killWebProcesses(), 1u);
  auto laterDelegate = std::make_shared<CountingDelegate>();
  auto later = std::make_shared<UIWebView>();
  later->setDelegate(laterDelegate);
  later->loadHTMLString("<p>later</p>", NSURL::URLWithString("http://127.0.0.1/later.html"));
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return laterDelegate->ended == 1; }))
      << "neither shown nor failed; told of its process's end " << laterDelegate->terminated << " times";
  EXPECT_EQ(laterDelegate->finished, 1) << (laterDelegate->lastError ? laterDelegate->lastError->description() : "");
  EXPECT_EQ(laterDelegate->terminated, 0) << "its page never showed anything";
  EXPECT_EQ(later->stringByEvaluatingJavaScriptFromString("document.body.textContent"), "later");
}

// On a machine loaded several times over a web process can take longer to
// start than any page takes to load: a test's wait for a page counts none
// of it, or a test of pages fails on the start it does not look at.
TEST(WebProcesses, AWaitForAPageCountsNoneOfTheTimeItsWebProcessTakesToStart) {
  constexpr double kDeadline = 5;
  constexpr auto kStarting = std::chrono::seconds(10);
  const std::vector<pid_t> before = webProcessIds();
  auto isNew = [&](pid_t process) { return std::find(before.begin(), before.end(), process) == before.end(); };
  // Each live view holds a process of its own: beyond the idle ones, a new
  // view starts one.
  std::vector<std::shared_ptr<UIWebView>> views;
  pid_t starting = 0;
  while (!starting && views.size() < 10) {
    views.push_back(std::make_shared<UIWebView>());
    const std::vector<pid_t> running = webProcessIds();
    if (auto found = std::find_if(running.begin(), running.end(), isNew); found != running.end()) starting = *found;
  }
  ASSERT_NE(starting, 0) << "no view started a web process";
  // A start as slow as a loaded machine makes it.
  ASSERT_EQ(kill(starting, SIGSTOP), 0);
  ASSERT_FALSE(everyWebProcessHasStarted());
  std::thread resume([starting, kStarting] {
    std::this_thread::sleep_for(kStarting);
    kill(starting, SIGCONT);
  });
  auto delegate = std::make_shared<CountingDelegate>();
  views.back()->setDelegate(delegate);
  views.back()->loadHTMLString("<p>slow start</p>", NSURL::URLWithString("http://127.0.0.1/slow-start.html"));
  const bool loaded = spinMainContextUntilInTime([&] { return delegate->ended == 1; }, kDeadline);
  resume.join();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(delegate->finished, 1);
  EXPECT_TRUE(everyWebProcessHasStarted());
}

}  // namespace
