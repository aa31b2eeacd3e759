// Web views on a machine without a display (the program runs with none):
// no page can be shown, so every load fails at once with the reason, and
// the log says once why.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/LogCapture.h"
#include "platform/web/UIWebView.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// Both views below report to one recorder, so the order of failures is the order in which they
// were told.
class FailureRecorder : public UIWebViewDelegate {
 public:
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { ++finished; }
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSErrorPtr& error) override {
    failures.push_back(error);
  }
  int finished = 0;
  std::vector<NSErrorPtr> failures;
};

// Gives an empty string when the cast yields null, so a missing URL shows up as a failed
// comparison in the test.
std::string failingURLOf(const NSErrorPtr& error) {
  auto url = as<NSString>(error->userInfo()->objectForKey(NSURLErrorFailingURLStringErrorKey));
  return url ? url->UTF8String() : "";
}

TEST(HeadlessWebView, EveryLoadFailsAtOnceWithTheReasonToldOnceInTheLog) {
  LogCapture log;
  auto recorder = std::make_shared<FailureRecorder>();
  auto banner = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 50));
  auto page = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 480));
  banner->setDelegate(recorder);
  page->setDelegate(recorder);
  banner->loadHTMLString("<p>ad</p>", NSURL::URLWithString("http://127.0.0.1/ad.html"));
  page->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1/page.html")));
  // The main loop has not run since the two loads, so a failure told from inside a load call would
  // already be in the list here.
  EXPECT_TRUE(recorder->failures.empty()) << "the owner hears of the failure after its call, as of any other";
  // Asserted, not just expected, because the entries 0 and 1 are read below.
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->failures.size() == 2; }, 10));
  EXPECT_EQ(recorder->finished, 0);
  for (const auto& failure : recorder->failures) {
    EXPECT_EQ(failure->domain(), "NSURLErrorDomain");
    EXPECT_EQ(failure->code(), -1008);
    EXPECT_EQ(failure->localizedDescription(), "Web views need a display, but no display is set (DISPLAY).");
  }
  EXPECT_EQ(failingURLOf(recorder->failures[0]), "http://127.0.0.1/ad.html");
  EXPECT_EQ(failingURLOf(recorder->failures[1]), "http://127.0.0.1/page.html");
  EXPECT_FALSE(banner->isLoading());

  // A load asked for before the last one's failure was told replaces it.
  banner->loadHTMLString("<p>first</p>", NSURL::URLWithString("http://127.0.0.1/first.html"));
  // The loop does not run between these two loads, so the first is still pending when the second
  // replaces it: the count goes from 2 to 3, not to 4, and entry 2 names second.html.
  banner->loadHTMLString("<p>second</p>", NSURL::URLWithString("http://127.0.0.1/second.html"));
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->failures.size() == 3; }, 10));
  banner->loadHTMLString("<p>third</p>", NSURL::URLWithString("http://127.0.0.1/third.html"));
  // The third load runs the loop once more, which gives a late report for first.html the chance to
  // arrive. Waiting for at least four lets such an extra entry end the wait, and the exact count
  // or the URLs after it then show it.
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->failures.size() >= 4; }, 10));
  ASSERT_EQ(recorder->failures.size(), 4u);
  EXPECT_EQ(failingURLOf(recorder->failures[2]), "http://127.0.0.1/second.html");
  EXPECT_EQ(failingURLOf(recorder->failures[3]), "http://127.0.0.1/third.html");

  int told = 0;
  // Each line that contains the text adds 1, so five loads on two views must leave a single such
  // line.
  for (const auto& line : log.lines()) told += line.find("Web views need a display") != std::string::npos;
  EXPECT_EQ(told, 1) << testing::PrintToString(log.lines());
}

}  // namespace
