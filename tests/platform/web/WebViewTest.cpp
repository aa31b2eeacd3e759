/*
 * Runs a single web view through loads, scripts, taps, resizes and snapshots, and compares what
 * its delegate was told with what the page and a local test server saw. A recording delegate keeps
 * each navigation decision, event and error in arrival order. The fixture's helpers start a load
 * and run the main loop until that delegate hears an end, because callbacks arrive only while the
 * loop runs. A second fixture puts the view in a window for the tests that tap and type. Where the
 * order of events is the point, a test holds the main loop, the server's answer or the web
 * processes so that the order is forced.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/MainContextSpin.h"
#include "platform/net/NSURLProtocol.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"
#include "tests/support/servers/HTTPTestServer.h"
#include "tests/support/servers/PictureTestServer.h"
#include "tests/support/servers/WebTestServer.h"
#include "tests/support/web/PageElementTaps.h"
#include "tests/support/web/WebProcessEnding.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

// Decisions are kept apart from events, so a test can compare the whole event list without the
// decisions getting in between. The view passed in is not recorded, so a test with two views needs
// a delegate for each.
class RecordingDelegate : public UIWebViewDelegate {
 public:
  struct Decision {
    std::string url;
    UIWebViewNavigationType type;
    std::optional<std::string> referer;
  };

  bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>&, const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType type) override {
    // A request without a URL is recorded as an empty string.
    std::string url = request->URL() ? request->URL()->absoluteString() : "";
    // The decision is recorded before it is made, so refused navigations are counted by
    // decisionsFor as well.
    decisions.push_back({url, type, request->valueForHTTPHeaderField("Referer")});
    // The predicate says what to refuse, so its answer is turned round here; with no predicate
    // set, every navigation is allowed.
    return !refuse || !refuse(url);
  }
  void webViewDidStartLoad(const std::shared_ptr<UIWebView>&) override { events.push_back("start"); }
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override {
    // The event is recorded before the hook runs, so a hook that looks at the counts finds this
    // finish already in them.
    events.push_back("finish");
    if (finished) finished();
  }
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSErrorPtr& error) override {
    events.push_back("fail");
    // One error is added for each "fail" event, so the two stay in step: the first error belongs
    // to the first "fail".
    errors.push_back(error);
  }

  std::size_t count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }
  // Matches the whole URL, query and percent-encoding included, so callers must spell it exactly
  // as the engine reports it.
  std::size_t decisionsFor(const std::string& url) const {
    return std::count_if(decisions.begin(), decisions.end(), [&](const Decision& d) { return d.url == url; });
  }

  // Returns true for a URL whose navigation is to be refused; left empty, it refuses nothing.
  std::function<bool(const std::string& url)> refuse;
  // Called inside the finish callback, so it can script the page at the very moment the end is
  // reported.
  std::function<void()> finished;
  std::vector<Decision> decisions;
  std::vector<std::string> events;
  std::vector<NSErrorPtr> errors;
};

class WebViewTest : public testing::Test {
 protected:
  // Replaces both the view and the delegate, so calling it again within a test starts over with
  // empty records.
  void SetUp() override {
    webView = std::make_shared<UIWebView>();
    delegate = std::make_shared<RecordingDelegate>();
    webView->setDelegate(delegate);
    // The snapshot test relies on this size when it expects a bitmap of 320 by 200.
    webView->setPageSize(320, 200);
  }

  // Runs the main loop until the condition holds and gives false if time runs out first, so
  // callers assert on the result.
  bool waitFor(const std::function<bool()>& condition) { return spinMainContextUntilInTime(condition); }

  // Loads and waits for the load to end either way.
  void loadHTML(const std::string& html, const std::string& base) {
    // Ends of earlier loads stay in the records, so the wait is for one more than there were. On a
    // second load, ended is 1 and the wait is over at 2.
    std::size_t ended = delegate->count("finish") + delegate->count("fail");
    webView->loadHTMLString(html, NSURL::URLWithString(base));
    // A failed assertion here leaves only this helper, not the test that called it. A load that
    // fails still satisfies the wait, so tests that care must look at the events themselves.
    ASSERT_TRUE(waitFor([&] { return delegate->count("finish") + delegate->count("fail") > ended; }));
  }

  // Waits as loadHTML does, for a finish or a fail; the tests of refused connections depend on the
  // latter. A navigation the delegate refuses reports neither, so it must not be loaded through
  // here.
  void loadURL(const std::string& url) {
    std::size_t ended = delegate->count("finish") + delegate->count("fail");
    webView->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(url)));
    ASSERT_TRUE(waitFor([&] { return delegate->count("finish") + delegate->count("fail") > ended; }));
  }

  std::shared_ptr<UIWebView> webView;
  // The fixture must own the delegate, because the view holds it only weakly.
  std::shared_ptr<RecordingDelegate> delegate;
};

// The web view in a window, where a person taps and types.
class WebViewInWindowTest : public WebViewTest {
 protected:
  // The base SetUp comes first because it makes the view that is framed and added here. The frame
  // keeps the page at 320 by 200 and only moves it down by 40.
  void SetUp() override {
    WebViewTest::SetUp();
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    window->makeKeyAndVisible();
    webView->setFrame(CGRectMake(0, 40, 320, 200));
    window->addSubview(webView);
  }

  // The view is a member of the base fixture and outlives the window, so it is taken out before
  // the window is let go.
  void TearDown() override {
    webView->removeFromSuperview();
    window.reset();
  }

  std::shared_ptr<UIWindow> window;
};

// The base URL stands for the document's address: the decision and the view's request both carry
// it, though nothing is fetched from it. Comparing the whole event list also shows that there was
// one start and one finish and nothing else.
TEST_F(WebViewTest, HTMLStringIsDecidedStartedAndFinished) {
  loadHTML("<html><head><title>hello</title></head><body>hi</body></html>", "http://ads.example.test/ad.html");

  ASSERT_EQ(delegate->decisions.size(), 1u);
  EXPECT_EQ(delegate->decisions[0].url, "http://ads.example.test/ad.html");
  EXPECT_EQ(delegate->decisions[0].type, UIWebViewNavigationTypeOther);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "finish"}));
  EXPECT_FALSE(webView->isLoading());
  ASSERT_TRUE(webView->request());
  EXPECT_EQ(webView->request()->URL()->absoluteString(), "http://ads.example.test/ad.html");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "hello");
}

TEST_F(WebViewTest, ScriptValuesComeBackAsText) {
  loadHTML("<html><body></body></html>", "http://ads.example.test/");
  // Objects, arrays, null, undefined, thrown errors and syntax errors all come back as an empty
  // string, so a caller cannot tell them apart. The doubled backslashes leave the escapes for
  // JavaScript to read, and the expected value is their UTF-8 bytes. A script of several
  // statements gives the value of its last one: x is 5, so x * 2 gives "10".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1 + 2", "3"},
      {"0.5", "0.5"},
      {"'text ' + 'joined'", "text joined"},
      {"'\\u4e2d\\u6587'", "\xe4\xb8\xad\xe6\x96\x87"},
      {"1 < 2", "true"},
      {"false", "false"},
      {"undefined", ""},
      {"null", ""},
      {"({a: 1})", ""},
      {"[1, 2]", ""},
      {"throw new Error('boom')", ""},
      {"this is not javascript", ""},
      {"var x = 5; x * 2", "10"},
  };
  for (const auto& [script, expected] : cases) {
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString(script), expected) << script;
  }
}

TEST_F(WebViewTest, ScriptsSeeStateLeftByEarlierScripts) {
  loadHTML("<html><body></body></html>", "http://ads.example.test/");
  webView->stringByEvaluatingJavaScriptFromString("window.counter = 41");
  // The counter is incremented before it is read, so 41 left by the first call comes back as 42; a
  // fresh global object for each call would lose it.
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("++window.counter"), "42");
}

TEST_F(WebViewTest, DisabledScrollingHidesTheOverflowOfLaterDocuments) {
  const std::string page = "<html><body><div style='height:2000px'>tall</div></body></html>";
  const std::string overflow = "getComputedStyle(document.documentElement).overflow";
  EXPECT_TRUE(webView->scrollEnabled());

  // Set before the load, because the test looks for the effect in documents loaded afterwards; the
  // page is loaded anew after the setting is turned back on for the same reason.
  webView->setScrollEnabled(false);
  loadHTML(page, "http://ads.example.test/");
  EXPECT_FALSE(webView->scrollEnabled());
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString(overflow), "hidden");

  webView->setScrollEnabled(true);
  loadHTML(page, "http://ads.example.test/");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString(overflow), "visible");
}

// Web views share one web engine process; what is set on one stays its own.
TEST_F(WebViewTest, ScrollingTurnedOffInAnotherViewLeavesThisOneScrolling) {
  const std::string page = "<html><body><div style='height:2000px'>tall</div></body></html>";
  auto other = std::make_shared<UIWebView>();
  // A delegate of its own keeps this view's finish out of the fixture's records, which loadHTML
  // counts.
  auto otherDelegate = std::make_shared<RecordingDelegate>();
  other->setDelegate(otherDelegate);
  other->setScrollEnabled(false);
  other->loadHTMLString(page, NSURL::URLWithString("http://ads.example.test/"));
  // The other view's page is fully loaded first, so a setting that leaked between views would
  // already be in force when this one loads.
  ASSERT_TRUE(waitFor([&] { return otherDelegate->count("finish") > 0; }));

  loadHTML(page, "http://ads.example.test/");
  const std::string overflow = "getComputedStyle(document.documentElement).overflow";
  // Both views are read after both loads, so the check also catches the second load undoing the
  // first view's setting.
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString(overflow), "visible");
  EXPECT_EQ(other->stringByEvaluatingJavaScriptFromString(overflow), "hidden");
}

TEST_F(WebViewInWindowTest, LinkClickAndFormSubmissionAreDecidedWithTheirTypes) {
  WebTestServer server;
  server.serveFixture("/links.html", "text/html", "webview-links.html");
  server.serveFixture("/next.html", "text/html", "webview-next.html");
  server.serveFixture("/submitted.html", "text/html", "webview-next.html");
  loadURL(server.url("/links.html"));
  ASSERT_EQ(delegate->events.back(), "finish");

  ASSERT_TRUE(tapPageElement(*window, *webView, "next"));
  ASSERT_TRUE(waitFor([&] { return delegate->decisionsFor(server.url("/next.html")) == 1; }));
  EXPECT_EQ(delegate->decisions.back().type, UIWebViewNavigationTypeLinkClicked);
  // The decision comes before the new page is shown, so the title is awaited before going back.
  ASSERT_TRUE(waitFor([&] { return webView->stringByEvaluatingJavaScriptFromString("document.title") == "next"; }));

  webView->goBack();
  // The count is 2 because the first load of the links page was decided too.
  ASSERT_TRUE(waitFor([&] { return delegate->decisionsFor(server.url("/links.html")) == 2; }));
  EXPECT_EQ(delegate->decisions.back().type, UIWebViewNavigationTypeBackForward);
  ASSERT_TRUE(waitFor([&] { return webView->stringByEvaluatingJavaScriptFromString("document.title") == "links"; }));
  EXPECT_TRUE(webView->canGoForward());

  // The form's field, tapped and typed in, is sent by the Return key.
  ASSERT_TRUE(tapPageElement(*window, *webView, "field"));
  // The tap reaches the page in its own time; text inserted before the field has focus would not
  // go into it.
  ASSERT_TRUE(waitFor([&] { return webView->stringByEvaluatingJavaScriptFromString("document.activeElement.id") == "field"; }));
  window->insertText("2 ü");
  window->insertText("\n");
  // The address holds the typed "2 ü" behind a "1" that the test does not type. Form encoding
  // turns the space into a plus sign and ü into its two UTF-8 bytes, %C3%BC.
  ASSERT_TRUE(waitFor([&] { return delegate->decisionsFor(server.url("/submitted.html?q=12+%C3%BC")) == 1; }))
      << delegate->decisions.back().url;
  EXPECT_EQ(delegate->decisions.back().type, UIWebViewNavigationTypeFormSubmitted);
  // A decision does not yet mean a request was sent, so the server's record is awaited separately.
  ASSERT_TRUE(waitFor([&] {
    for (const auto& request : server.requests()) if (request.path == "/submitted.html?q=12+%C3%BC") return true;
    return false;
  }));
}

TEST_F(WebViewTest, EveryBridgeNavigationOfOneScriptTurnReachesTheDelegate) {
  // Finding the prefix at position 0 means the URL begins with it, so the page itself, at an http
  // address, still loads.
  delegate->refuse = [](const std::string& url) { return url.rfind("omsg:", 0) == 0; };
  loadHTML("<html><head><title>ad</title></head><body></body></html>", "http://ads.example.test/ad.html");
  const std::size_t startsBefore = delegate->count("start");

  // Five frames and one navigation of the page itself are asked for in a single script call, so
  // six decisions are due and none may replace another.
  webView->stringByEvaluatingJavaScriptFromString(
      "for (var i = 0; i < 5; i++) {"
      "  var frame = document.createElement('iframe');"
      "  frame.style.display = 'none';"
      "  frame.src = 'omsg://bridge/message' + i + '?n=' + i;"
      "  document.body.appendChild(frame);"
      "}"
      "window.location = 'omsg://bridge/last';");

  std::vector<std::string> expected;
  for (int i = 0; i < 5; ++i) expected.push_back("omsg://bridge/message" + std::to_string(i) + "?n=" + std::to_string(i));
  expected.push_back("omsg://bridge/last");
  // Waits for at least one decision each and leaves the exact count to the check below, so a
  // message delivered twice shows up as a wrong count, not as a wait that runs out.
  ASSERT_TRUE(waitFor([&] {
    return std::all_of(expected.begin(), expected.end(), [&](const std::string& url) { return delegate->decisionsFor(url) >= 1; });
  }));
  for (const std::string& url : expected) EXPECT_EQ(delegate->decisionsFor(url), 1u) << url;
  // Refused messages leave the page as it was.
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "ad");
  // Compared with the count taken after the page had loaded, so any start would have to come from
  // a refused message.
  EXPECT_EQ(delegate->count("start"), startsBefore);
  EXPECT_EQ(webView->request()->URL()->absoluteString(), "http://ads.example.test/ad.html");
}

TEST_F(WebViewInWindowTest, RefusedNavigationLeavesThePageAlone) {
  WebTestServer server;
  server.serveFixture("/links.html", "text/html", "webview-links.html");
  server.serveFixture("/next.html", "text/html", "webview-next.html");
  loadURL(server.url("/links.html"));
  // Only this one address is refused, and only after the links page has loaded.
  delegate->refuse = [&](const std::string& url) { return url == server.url("/next.html"); };
  const std::size_t startsBefore = delegate->count("start");

  ASSERT_TRUE(tapPageElement(*window, *webView, "next"));
  ASSERT_TRUE(waitFor([&] { return delegate->decisionsFor(server.url("/next.html")) == 1; }));

  // A round trip through the page after the refusal: nothing was loaded.
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "links");
  EXPECT_EQ(delegate->count("start"), startsBefore);
  EXPECT_EQ(webView->request()->URL()->absoluteString(), server.url("/links.html"));
  // The server's record shows that the refusal came before any request for the page went out.
  for (const auto& request : server.requests()) EXPECT_NE(request.path, "/next.html");
}

TEST_F(WebViewTest, RefusedFirstDocumentIsNeverLoaded) {
  delegate->refuse = [](const std::string&) { return true; };
  webView->loadHTMLString("<html><head><title>never</title></head></html>", NSURL::URLWithString("http://ads.example.test/"));
  // loadHTML would wait here for an end that never comes, so the test waits for the decision
  // instead.
  ASSERT_TRUE(waitFor([&] { return delegate->decisions.size() == 1; }));
  // The script call is a round trip to the page, made after the refusal. What title an empty view
  // has is left open; it just must not be the refused one.
  EXPECT_NE(webView->stringByEvaluatingJavaScriptFromString("document.title"), "never");
  // A refusal is not reported as a failure either: there is no start, finish or fail.
  EXPECT_TRUE(delegate->events.empty());
}

TEST_F(WebViewTest, UnreachableServerFailsWithTheFailingURL) {
  const std::string url = "http://127.0.0.1:" + std::to_string(WebTestServer::closedPort()) + "/ad.html";
  loadURL(url);

  // Even a connection that cannot be made is reported as started first, then failed.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "fail"}));
  ASSERT_EQ(delegate->errors.size(), 1u);
  const NSErrorPtr& error = delegate->errors[0];
  EXPECT_EQ(error->domain(), "NSURLErrorDomain");
  EXPECT_EQ(error->code(), -1004);
  // The failing address is expected under three keys, once as an NSURL and twice as text. Each is
  // asserted to be present before it is read.
  auto failingURL = as<NSURL>(error->userInfo()->objectForKey(NSURLErrorFailingURLErrorKey));
  ASSERT_TRUE(failingURL);
  EXPECT_EQ(failingURL->absoluteString(), url);
  auto failingText = as<NSString>(error->userInfo()->objectForKey(NSURLErrorFailingURLStringErrorKey));
  ASSERT_TRUE(failingText);
  EXPECT_EQ(failingText->str(), url);
  // Where the ads client's hidden page looks for its own address.
  auto namedText = as<NSString>(error->userInfo()->objectForKey(NSURLErrorKey));
  ASSERT_TRUE(namedText);
  EXPECT_EQ(namedText->str(), url);
}

// The engine may end a load just as a new one is asked for, before the new
// one starts: that end belongs to the page being replaced, and a delegate
// that took it for the new page's would script a page about to go.
TEST_F(WebViewTest, AReplacedLoadsEndIsNotTakenForTheNewPages) {
  PictureTestServer server;
  // Makes a route handler that answers with the given HTML. The handler keeps its own copy of the
  // body, since it is called after this lambda has returned.
  auto page = [](const std::string& body) {
    return [body](const HTTPTestServer::Request&) {
      HTTPTestServer::Response answer;
      answer.headers = {{"Content-Type", "text/html"}};
      answer.pieces = {body};
      return answer;
    };
  };
  // The picture is held back by the server, so the first page cannot finish loading until the test
  // releases it.
  server.http().route("/first.html", page("<title>first</title><img src=\"/held.png\">"));
  server.http().route("/second.html", page("<title>second</title>"));
  std::vector<std::string> titlesAtFinish;
  // Reads the title from within each finish, which shows the page a delegate would be scripting at
  // that moment.
  delegate->finished = [&] { titlesAtFinish.push_back(webView->stringByEvaluatingJavaScriptFromString("document.title")); };

  webView->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(server.url("/first.html"))));
  // Once the picture has been asked for, the first page is loaded except for it, and releasing it
  // is all that is left to end the load.
  ASSERT_TRUE(waitFor([&] { return server.requestCount(PictureTestServer::kHeld) == 1; }));
  // With the main loop held, the first page ends in the engine and its end
  // waits in the queue, as when the application is busy.
  server.releaseHeld();
  // This has to be a plain sleep: spinning the main context would deliver the first page's end
  // before the second load is asked for, and the case under test would not arise.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  webView->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(server.url("/second.html"))));
  ASSERT_TRUE(waitFor([&] { return !titlesAtFinish.empty() && titlesAtFinish.back() == "second"; }));

  // A finish reported for the replaced load would add an entry ahead of "second", so the whole
  // list is compared.
  EXPECT_EQ(titlesAtFinish, std::vector<std::string>{"second"});
}

// A page still on its way when another is put in its place, as the ads'
// hidden pages do when theirs is slow: the first one's end, whichever way
// the engine tells it, is not a failure of the page put in its place.
TEST_F(WebViewTest, APageStillOnItsWayWhenReplacedEndsUnreported) {
  const struct {
    const char* name;
    // The page is answered while its web process is held.
    bool answerToAHeldWebProcess;
  } cases[] = {
      {"no answer yet", false},
      {"the answer reached a held web process", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new view and delegate, so the counts and the event list below start from
    // nothing.
    SetUp();
    HTTPTestServer server;
    HTTPTestServer::Response page = HTTPTestServer::Response::text("<title>slow</title>", "text/html");
    page.neverAnswer = !c.answerToAHeldWebProcess;
    // The delay leaves time to stop the web processes after the request is seen and before the
    // answer is sent.
    page.delayMs = 500;
    server.route("/slow.html", [page](const HTTPTestServer::Request&) { return page; });
    webView->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(server.url("/slow.html"))));
    // Both are needed: the start shows that the load is under way in the view, the request that it
    // has reached the server.
    ASSERT_TRUE(waitFor([&] { return delegate->count("start") == 1 && server.requests().size() == 1; }));
    std::vector<pid_t> held;
    if (c.answerToAHeldWebProcess) {
      // All web processes are stopped, which is sure to include the view's own. In the other case
      // the list stays empty and the loop that resumes them does nothing.
      held = webProcessIds();
      for (pid_t process : held) kill(process, SIGSTOP);
    }
    // The answer, sent meanwhile, waits for the web process.
    spinMainContextUntil([] { return false; }, 1.0);
    // The replacement uses the same address as the slow page, so the two loads cannot be told
    // apart by URL.
    webView->loadHTMLString("<title>in its place</title>", NSURL::URLWithString(server.url("/slow.html")));
    spinMainContextUntil([] { return false; }, 0.5);
    // The processes must run again before the wait below, or the replacement could not finish.
    for (pid_t process : held) kill(process, SIGCONT);
    ASSERT_TRUE(waitFor([&] { return delegate->count("finish") == 1; }));
    // A little more time lets a late end of the first page arrive, so that it would show in the
    // event list.
    spinMainContextUntil([] { return false; }, 0.3);

    // Two starts and one finish: the replaced load leaves its start behind and no end of any kind.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "start", "finish"}));
    for (const auto& error : delegate->errors) ADD_FAILURE() << error->domain() << " " << error->code();
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "in its place");
  }
}

// The engine takes a trusted certificate by a message of its own, which a
// load asked for right after may overtake on a busy machine. Each server
// here has a certificate of its own, trusted just before its page is asked
// for, and every page loads.
TEST_F(WebViewTest, APageAskedForRightAfterItsCertificateIsTrustedLoads) {
  // The order of the two messages is a matter of chance, so the sequence is tried with four
  // servers in turn.
  constexpr int kServers = 4;
  for (int i = 0; i < kServers; ++i) {
    HTTPTestServer secure(HTTPTestServer::Security::TLS);
    secure.route("/page.html", [](const HTTPTestServer::Request&) {
      return HTTPTestServer::Response::text("<title>here</title>", "text/html");
    });
    ASSERT_TRUE(UIWebView::allowCertificateForHost(secure.certificatePEM(), "127.0.0.1"));
    // Returns on a failure too, so the check after it names the server whose page was refused.
    loadURL(secure.url("/page.html"));
    EXPECT_EQ(delegate->count("fail"), 0u) << "server " << i;
  }
  // The delegate is the same for all rounds, so the finishes add up to the number of servers.
  EXPECT_EQ(delegate->count("finish"), static_cast<std::size_t>(kServers));
}

// The certificate trusted for a host does not vouch for another one there.
TEST_F(WebViewTest, AnotherServersCertificateIsStillRefused) {
  HTTPTestServer trusted(HTTPTestServer::Security::TLS);
  HTTPTestServer other(HTTPTestServer::Security::TLS);
  ASSERT_TRUE(UIWebView::allowCertificateForHost(trusted.certificatePEM(), "127.0.0.1"));
  loadURL(other.url("/page.html"));

  EXPECT_EQ(delegate->count("finish"), 0u);
  EXPECT_EQ(delegate->count("fail"), 1u);
  EXPECT_TRUE(other.requests().empty()) << "no request went over the refused connection";
}

TEST_F(WebViewTest, RequestHeadersReachTheServer) {
  WebTestServer server;
  server.serveFixture("/next.html", "text/html", "webview-next.html");
  auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(server.url("/next.html")));
  request->setValueForHTTPHeaderField("http://publisher.example.test/article", "Referer");
  request->setValueForHTTPHeaderField("yes", "X-Test-Header");
  std::size_t ended = delegate->count("finish");
  // loadURL builds a bare request of its own, so the one with headers is loaded directly.
  webView->loadRequest(request);
  ASSERT_TRUE(waitFor([&] { return delegate->count("finish") > ended; }));

  ASSERT_FALSE(server.requests().empty());
  const WebTestServer::Request received = server.requests().front();
  // The server's record is looked up by lower-case names, whatever case they were set in.
  EXPECT_EQ(received.headers.at("referer"), "http://publisher.example.test/article");
  EXPECT_EQ(received.headers.at("x-test-header"), "yes");
  // The view gives back the very request it was handed, not one rebuilt from its contents.
  EXPECT_EQ(webView->request(), request);
}

TEST_F(WebViewTest, SnapshotShowsTheRenderedPage) {
  loadHTML("<html><body style='margin:0;background:white'>"
           "<div style='width:100px;height:50px;background:rgb(255,0,0)'></div></body></html>",
           "http://ads.example.test/");
  RGBABitmap bitmap;
  // The first frame may still be on its way to the screen after the load.
  ASSERT_TRUE(waitFor([&] {
    bitmap = webView->snapshot();
    return bitmap.countPixels([](const RGBAPixel& p) { return p.red > 200 && p.green < 60 && p.blue < 60; }) > 0;
  }));
  EXPECT_EQ(bitmap.width(), 320);
  EXPECT_EQ(bitmap.height(), 200);
  std::size_t red = bitmap.countPixels([](const RGBAPixel& p) { return p.red > 200 && p.green < 60 && p.blue < 60; });
  // The box covers 100 by 50, or 5000, pixels, and 5 percent lets the count differ by 250 for
  // pixels blended at its edges.
  EXPECT_NEAR(static_cast<double>(red), 100.0 * 50.0, 100.0 * 50.0 * 0.05);
  EXPECT_GT(bitmap.pixelAt(10, 10).alpha, 200);
  // This point lies outside the box, on the body's white background.
  EXPECT_EQ(bitmap.pixelAt(200, 150), (RGBAPixel{255, 255, 255, 255}));
}

// A size holds from the moment it is set: the page is laid out at it and
// snapshot at it, never at the size it had before, however quickly sizes
// follow one another.
TEST_F(WebViewTest, APageHasItsSizeFromTheMomentItIsSet) {
  // Nothing is loaded into this view: the size from its frame must already hold for the blank page
  // it starts with.
  auto made = std::make_shared<UIWebView>(CGRectMake(0, 0, 240, 120));
  EXPECT_EQ(made->stringByEvaluatingJavaScriptFromString("innerWidth + 'x' + innerHeight"), "240x120");
  EXPECT_EQ(made->snapshot().width(), 240);

  loadHTML("<html><body style='margin:0'></body></html>", "http://ads.example.test/");
  // The sizes within a group are set one straight after another, and only the last must hold: the
  // group of three has to end at 170x60, not at 100x100 or 150x100. The groups also cover growing,
  // shrinking, a single pixel and a change of height alone.
  const std::vector<std::vector<std::pair<int, int>>> resizes = {
      {{200, 100}}, {{320, 480}}, {{1, 1}}, {{100, 100}, {150, 100}, {170, 60}}, {{320, 50}, {320, 568}}};
  for (const auto& sizes : resizes) {
    for (const auto& [width, height] : sizes) webView->setPageSize(width, height);
    const auto [width, height] = sizes.back();
    // Taken at once, with no wait, since a wait would hide a size that took effect late.
    const RGBABitmap bitmap = webView->snapshot();
    EXPECT_EQ(bitmap.width(), width);
    EXPECT_EQ(bitmap.height(), height);
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("innerWidth + 'x' + innerHeight"),
              std::to_string(width) + "x" + std::to_string(height));
  }
}

TEST_F(WebViewTest, DelegateIsHeldWeakly) {
  std::weak_ptr<RecordingDelegate> watch = delegate;
  delegate.reset();
  // The fixture held the only owning reference, so the delegate is gone as soon as that is reset.
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(webView->delegate());
  // Loads go on without anyone to ask.
  webView->loadHTMLString("<title>alone</title>", nullptr);
  // With no delegate to count a finish, loadHTML cannot be used, and the title is polled instead.
  ASSERT_TRUE(waitFor([&] { return webView->stringByEvaluatingJavaScriptFromString("document.title") == "alone"; }));
}

}  // namespace
