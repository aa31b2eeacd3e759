/*
 * Loads a page from a local server and then one from an outside address through the same web view,
 * with a separate delegate recording how each load ended.
 */
#include <gtest/gtest.h>

#include "platform/foundation/LogCapture.h"
#include "platform/foundation/MainContextSpin.h"
#include "platform/web/UIWebView.h"
#include "tests/support/LoopbackOnlyNetwork.h"
#include "tests/support/servers/WebTestServer.h"

namespace {

class LoadOutcome : public UIWebViewDelegate {
 public:
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { finished = true; }
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSErrorPtr&) override { failed = true; }
  bool finished = false;
  bool failed = false;
};

// True means only that the load ended, so callers check which flag was set. The outcome must
// already be the view's delegate and have both flags clear, or the wait would end at once on an
// earlier result.
bool loadEnded(const std::shared_ptr<UIWebView>& webView, const std::string& url, LoadOutcome& outcome) {
  webView->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(url)));
  return spinMainContextUntil([&] { return outcome.finished || outcome.failed; }, 20);
}

// Web views of the test programs load loopback pages and nothing beyond:
// such a page fails, and the log tells what was refused. Only a
// documentation address is tried.
TEST(LoopbackOnlyWebView, PagesBeyondTheLoopbackAreRefused) {
  WebTestServer server;
  server.serve("/page.html", "text/html", "<html><body>here</body></html>");
  auto webView = std::make_shared<UIWebView>();

  // Shows that this view can load a page at all, so the later failure is not that of a view that
  // loads nothing.
  auto local = std::make_shared<LoadOutcome>();
  webView->setDelegate(local);
  ASSERT_TRUE(loadEnded(webView, server.url("/page.html"), *local));
  EXPECT_TRUE(local->finished);

  // Both objects are in place before the load starts, so the refusal happens within their
  // lifetime.
  LoopbackOnlyNetwork::RefusalsExpected expected;
  LogCapture log;
  auto remote = std::make_shared<LoadOutcome>();
  webView->setDelegate(remote);
  ASSERT_TRUE(loadEnded(webView, "http://192.0.2.1/page.html", *remote));
  EXPECT_TRUE(remote->failed);
  EXPECT_TRUE(log.contains("Refused a web view's request for http://192.0.2.1/page.html: tests reach only the loopback."));
}

}  // namespace
