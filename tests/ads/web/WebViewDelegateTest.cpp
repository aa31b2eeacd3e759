#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ads/foundation/ORVDevice.h"
#include "ads/web/ORVWebView.h"
#include "ads/web/ORVWebViewDelegate.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/MainContextSpin.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIApplication.h"
#include "tests/ads/RecordingSlot.h"
#include "tests/ads/web/MainQueueDrain.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/URLOpening.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

// Every notification of one name, with its sender and user information.
class NotificationRecorder {
 public:
  // The block captures this recorder's address, so the recorder must stay where it was built. A
  // copy would share the token, and whichever of the two died first would end the recording for
  // both.
  explicit NotificationRecorder(std::string_view name) {
    token_ = NSNotificationCenter::defaultCenter()->addObserverForName(name, nullptr, [this](const NSNotificationPtr& n) {
      received.push_back(n);
    });
  }
  // Ends the observation while the vector still exists; a later post would otherwise write into a
  // destroyed recorder.
  ~NotificationRecorder() { NSNotificationCenter::defaultCenter()->removeObserver(token_); }
  std::string value(std::size_t index, std::string_view key) const {
    auto info = received.at(index)->userInfo();
    auto text = info ? std::dynamic_pointer_cast<NSString>(info->objectForKey(key)) : nullptr;
    return text ? text->str() : "<none>";
  }
  std::vector<NSNotificationPtr> received;

 private:
  // What the center returned for the block; without it the destructor could not name the observer
  // to remove.
  id token_;
};

// The bridge is the web view's delegate here, so loadPage() reaches it through the view, while
// decide() calls it without starting a load. Both paths act on the same opener, slot and list of
// opened URLs.
class WebViewDelegateTest : public testing::Test {
 protected:
  void SetUp() override {
    webView = ORVWebView::initWithFrame(CGRectMake(0, 0, 320, 50));
    bridge = ORVWebViewDelegate::init();
    webView->setDelegate(bridge);
    slot = std::make_shared<RecordingSlot>();
    bridge->opener()->setSlot(slot);
    // Adds tel and myapp to the two schemes TearDown() leaves in place. They can thus be opened in
    // these tests, so an opening that fails to appear was held back by the bridge or its opener
    // and not by this list.
    setOpenableURLSchemes({"http", "https", "tel", "myapp"});
    // The lambda holds this fixture and is installed outside it, so TearDown() must take it out
    // before the fixture goes. Returning true reports every opening as a success.
    setURLOpener([this](const NSURLPtr& url) {
      opened.push_back(url->absoluteString());
      return true;
    });
  }
  void TearDown() override {
    // The openings the test queued run now, with its opener: left queued they
    // would reach the next test's.
    EXPECT_TRUE(drainMainQueues());
    setURLOpener({});
    setOpenableURLSchemes({"http", "https"});
  }

  // Returns the policy's verdict in the same call, which lets a test look at what was posted
  // before the main queue runs. The default type stands for a page's own navigation, so a click
  // has to be named. Without userAgent the request has no such header set, which is a case of its
  // own for the recorded agent.
  bool decide(const std::string& url, UIWebViewNavigationType type = UIWebViewNavigationTypeOther,
              std::optional<std::string> userAgent = std::nullopt) {
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url));
    if (userAgent) request->setValueForHTTPHeaderField(*userAgent, "User-Agent");
    return bridge->webViewShouldStartLoadWithRequest(webView, request, type);
  }
  // Waits for the flag that the bridge sets on the view once the load has finished, so the
  // bridge's own work for that load is under way by then. The assertion leaves only this helper:
  // after a failed load the calling test still runs on.
  void loadPage(const std::string& html, const std::string& base = "http://ads.example.test/ad.html") {
    webView->loadHTMLString(html, NSURL::URLWithString(base));
    ASSERT_TRUE(spinMainContextUntilInTime([&] { return webView->didReceiveLoadEvent(); }));
  }
  // Lets the deferred posts and openings run.
  void drainMainQueue() { ASSERT_TRUE(drainMainQueues()); }

  std::shared_ptr<ORVWebView> webView;
  std::shared_ptr<ORVWebViewDelegate> bridge;
  std::shared_ptr<RecordingSlot> slot;
  // Absolute strings in the order the opener got them. Entries appear when the deferred openings
  // run, not during decide().
  std::vector<std::string> opened;
};

// The opener's handler is compared by identity as well as by class name, and must use the very
// opener that bridge->opener() returns; otherwise the slot and the protection that other tests set
// there would not reach messages.
TEST_F(WebViewDelegateTest, InstallsTheOpenerDefaultAndActiveViewHandlersInOrder) {
  const auto& handlers = bridge->omsgHandlers();
  ASSERT_EQ(handlers.size(), 3u);
  EXPECT_EQ(handlers[0], bridge->openerOMSGHandler());
  EXPECT_EQ(handlers[0]->className(), "ORVOpenerOMSGHandler");
  EXPECT_EQ(handlers[1]->className(), "ORVDefaultOMSGHandler");
  EXPECT_EQ(handlers[2]->className(), "ORVActiveViewOMSGHandler");
  EXPECT_EQ(bridge->openerOMSGHandler()->orvOpener(), bridge->opener());
  EXPECT_FALSE(bridge->allowFileAccess());
}

// Shows that verdict and announcement are independent. The scheme settles the verdict and the
// navigation type settles the announcement: tel:12345 is refused both as a click and as Other, but
// only the click is announced. The slot is not MRAID here, since that would change the verdict for
// web links.
TEST_F(WebViewDelegateTest, DecidesEachSchemeAndAnnouncesTheAction) {
  struct Case {
    const char* url;
    UIWebViewNavigationType type;
    // The policy's return value: whether the web view itself goes on with the load. An address
    // meant for another application is refused here even if it gets opened elsewhere.
    bool allowed;
    bool announced;
  };
  const Case cases[] = {
      {"http://ads.example.test/landing", UIWebViewNavigationTypeLinkClicked, true, true},
      {"https://ads.example.test/landing", UIWebViewNavigationTypeFormSubmitted, true, true},
      {"about:blank", UIWebViewNavigationTypeBackForward, true, true},
      {"file:///etc/passwd", UIWebViewNavigationTypeLinkClicked, false, true},
      {"mailto:someone@example.test", UIWebViewNavigationTypeLinkClicked, false, true},
      {"sms:12345", UIWebViewNavigationTypeLinkClicked, false, true},
      {"tel:12345", UIWebViewNavigationTypeLinkClicked, false, true},
      {"itms-apps://store/app", UIWebViewNavigationTypeLinkClicked, false, true},
      {"http://ads.example.test/", UIWebViewNavigationTypeLinkClicked, true, true},
      // What the page loads by itself (a frame, a script's navigation) is
      // decided alike but announced as no action.
      {"http://ads.example.test/landing", UIWebViewNavigationTypeOther, true, false},
      {"http://ads.example.test/", UIWebViewNavigationTypeOther, true, false},
      {"about:blank", UIWebViewNavigationTypeOther, true, false},
      {"mailto:someone@example.test", UIWebViewNavigationTypeOther, false, false},
      {"tel:12345", UIWebViewNavigationTypeOther, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Made anew in each round, so the count below belongs to this case alone.
    NotificationRecorder actions("didReceiveWebAction");
    EXPECT_EQ(decide(c.url, c.type), c.allowed);
    ASSERT_EQ(actions.received.size(), c.announced ? 1u : 0u);
    if (c.announced) {
      EXPECT_EQ(actions.received[0]->object(), webView);
      // The expected text goes through NSURL too, so any change of spelling made by parsing
      // affects both sides equally.
      EXPECT_EQ(actions.value(0, "u"), NSURL::URLWithString(c.url)->absoluteString());
      // The key "a" carries the name of an omsg message, and none of these addresses is one.
      EXPECT_EQ(actions.value(0, "a"), "<none>");
    }
  }
}

// The HTML the owner gives the web view arrives at the policy as a
// navigation to its base URL, and the page's frames and script navigations
// as navigations of their own; an observer that ends its work on page
// actions would otherwise cancel the very load it waits for. A click to the
// same address is an action.
TEST_F(WebViewDelegateTest, TheOwnersLoadAndThePagesOwnLoadsAreNoActionsButAClickIs) {
  // Has a query string on purpose: the whole address, query included, must come back under "u" at
  // the end.
  const std::string base = "http://ads.example.test/mads/gma?format=interstitial_mb";
  NotificationRecorder actions("didReceiveWebAction");
  loadPage("<html><body>ad</body></html>", base);
  // The text after << is evaluated only when the expectation fails, which means a first entry
  // exists, so value(0, ...) has something to read.
  EXPECT_TRUE(actions.received.empty()) << actions.value(0, "u");

  EXPECT_TRUE(decide(base, UIWebViewNavigationTypeOther));
  EXPECT_TRUE(decide("http://ads.example.test/mads/frame.html", UIWebViewNavigationTypeOther));
  EXPECT_TRUE(actions.received.empty()) << actions.value(0, "u");
  // The same address as the first decision above; only the type differs, and that alone makes it
  // an action.
  EXPECT_TRUE(decide(base, UIWebViewNavigationTypeLinkClicked));
  ASSERT_EQ(actions.received.size(), 1u);
  EXPECT_EQ(actions.value(0, "u"), base);
}

// decide() starts no load, so the view's URL must have been set by the decision itself.
TEST_F(WebViewDelegateTest, AllowedWebPagesAreRegisteredForTheView) {
  EXPECT_TRUE(decide("https://ads.example.test/next.html"));
  ASSERT_NE(webView->URL(), nullptr);
  EXPECT_EQ(webView->URL()->absoluteString(), "https://ads.example.test/next.html");
}

// The same address is asked twice, with only the bridge's switch changed in between. The second
// answer shows that the switch is read at each decision and not just once at creation.
TEST_F(WebViewDelegateTest, FileURLsLoadOnlyWhenAllowed) {
  EXPECT_FALSE(decide("file:///tmp/page.html"));
  bridge->setAllowFileAccess(true);
  EXPECT_TRUE(decide("file:///tmp/page.html"));
}

// Covers a request with a null URL and a null request. Both are passed as clicks, which would be
// announced if they had an address, and neither may leave a navigation URL in the opener.
TEST_F(WebViewDelegateTest, RequestsWithoutAURLAreRefusedSilently) {
  NotificationRecorder actions("didReceiveWebAction");
  auto request = std::make_shared<NSURLRequest>(nullptr);
  EXPECT_FALSE(bridge->webViewShouldStartLoadWithRequest(webView, request, UIWebViewNavigationTypeLinkClicked));
  EXPECT_FALSE(bridge->webViewShouldStartLoadWithRequest(webView, nullptr, UIWebViewNavigationTypeLinkClicked));
  EXPECT_TRUE(actions.received.empty());
  EXPECT_EQ(bridge->opener()->navigationURL(), std::nullopt);
}

// Both messages are refused as loads and announced as web actions at once, even though their type
// is Other, which keeps ordinary addresses silent. They differ afterwards: "log" is used up by a
// handler, while "loadAdURL" is posted under its own name from the main queue.
TEST_F(WebViewDelegateTest, HandledMessagesStayOutOfTheCenterAndOthersArriveAfterTheCallback) {
  NotificationRecorder actions("didReceiveWebAction");
  NotificationRecorder logs("log");
  NotificationRecorder loadAdURL("loadAdURL");
  LogCapture capture;

  EXPECT_FALSE(decide("omsg://core/log?string=hello%20page"));
  EXPECT_FALSE(decide("omsg://core/loadAdURL?url=x"));
  // The parameter is percent-decoded on its way to the log: hello%20page arrives as "hello page".
  EXPECT_TRUE(capture.contains("hello page"));
  ASSERT_EQ(actions.received.size(), 2u);
  EXPECT_EQ(actions.value(0, "a"), "log");
  EXPECT_EQ(actions.value(1, "a"), "loadAdURL");
  EXPECT_EQ(actions.value(1, "u"), "omsg://core/loadAdURL?url=x");
  EXPECT_TRUE(loadAdURL.received.empty()) << "posted inside the navigation callback";

  drainMainQueue();
  ASSERT_EQ(loadAdURL.received.size(), 1u);
  EXPECT_EQ(loadAdURL.received[0]->object(), webView);
  // Checked only after the drain, because a deferred post named "log" would not have shown before
  // it.
  EXPECT_TRUE(logs.received.empty());
}

// Refusal keeps the web view from trying to load such an address. The list has messages without a
// name, a scheme in upper case, broken percent escapes, an address without a host, and open
// messages whose target is undecodable or empty.
TEST_F(WebViewDelegateTest, MalformedMessagesAreConsumedWithoutEffect) {
  NotificationRecorder actions("didReceiveWebAction");
  for (const char* url : {"omsg://core", "OMSG://core/", "omsg://core/%zz?a=%", "omsg:", "omsg://core/open?u=%zz",
                          "omsg://core/open?a=app&u="}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(decide(url, UIWebViewNavigationTypeLinkClicked));
  }
  // Openings are deferred, so the list of opened URLs says nothing until the queue has run.
  drainMainQueue();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(slot->count("pingClickURLs"), 0);
}

// The device object is shared, so the test sets its own value first. A request without the header
// keeps the last agent instead of clearing it, and a message that never loads still updates it.
TEST_F(WebViewDelegateTest, RecordsTheLatestUserAgent) {
  decide("http://ads.example.test/a", UIWebViewNavigationTypeOther, "Agent/1.0");
  EXPECT_EQ(ORVDevice::currentDevice()->userAgentString(), "Agent/1.0");
  decide("http://ads.example.test/b");
  EXPECT_EQ(ORVDevice::currentDevice()->userAgentString(), "Agent/1.0");
  decide("omsg://core/log?string=x", UIWebViewNavigationTypeOther, "Agent/2.0");
  EXPECT_EQ(ORVDevice::currentDevice()->userAgentString(), "Agent/2.0");
}

TEST_F(WebViewDelegateTest, JumpsToAnAnchorOfTheShownDocumentAreRefusedQuietly) {
  loadPage("<html><body><a id='top'>top</a></body></html>");
  NotificationRecorder actions("didReceiveWebAction");
  EXPECT_FALSE(decide("http://ads.example.test/ad.html#top", UIWebViewNavigationTypeLinkClicked));
  EXPECT_TRUE(actions.received.empty());
  // Another document's anchor is an ordinary navigation.
  EXPECT_TRUE(decide("http://ads.example.test/other.html#top", UIWebViewNavigationTypeLinkClicked));
  EXPECT_EQ(actions.received.size(), 1u);
}

// One address is clicked twice with only the slot's MRAID flag changed between. The first click
// loads in the view and is announced; the second is refused and handed to the opener.
TEST_F(WebViewDelegateTest, LinkClicksInMRAIDAdsGoToTheBrowserInstead) {
  webView->setTouched(true);
  NotificationRecorder actions("didReceiveWebAction");
  EXPECT_TRUE(decide("http://ads.example.test/landing", UIWebViewNavigationTypeLinkClicked));
  EXPECT_EQ(actions.received.size(), 1u);

  slot->mraid = true;
  auto presenter = std::make_shared<UIResponder>();
  // Set before the click, because the bridge passes the view's controller on to the opener while
  // it handles that click.
  webView->setViewController(presenter);
  EXPECT_FALSE(decide("http://ads.example.test/landing", UIWebViewNavigationTypeLinkClicked));
  // Still the one from the first click: a click handed to the opener is not announced as a web
  // action.
  EXPECT_EQ(actions.received.size(), 1u);
  EXPECT_EQ(bridge->opener()->viewController(), presenter);
  EXPECT_EQ(bridge->opener()->webView(), webView);
  // Not a click: the page's own loads still load.
  EXPECT_TRUE(decide("http://ads.example.test/landing", UIWebViewNavigationTypeOther));
}

// Protection drops the untouched requests for good. They are refused, nothing is opened after the
// drain, and they do not come back once the view is touched: the opened list below holds only the
// later click.
TEST_F(WebViewDelegateTest, OtherApplicationsOfAProtectedAdOpenOnlyAfterTheUserTouchedIt) {
  bridge->opener()->setAutoClickProtected(true);
  EXPECT_FALSE(decide("tel:12345"));
  EXPECT_FALSE(decide("myapp://deal"));
  drainMainQueue();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(slot->count("adWillLeaveApplication"), 0);

  webView->setTouched(true);
  EXPECT_FALSE(decide("myapp://deal", UIWebViewNavigationTypeLinkClicked));
  EXPECT_TRUE(opened.empty()) << "opened inside the navigation callback";
  drainMainQueue();
  EXPECT_EQ(opened, std::vector<std::string>{"myapp://deal"});
  // The three counts cover the whole test, so a value of one also shows that the two earlier
  // attempts reached none of these calls.
  EXPECT_EQ(slot->count("adWillLeaveApplication"), 1);
  EXPECT_EQ(slot->count("willLeaveAppDueToClick"), 1);
  EXPECT_EQ(slot->count("pingClickURLs"), 1);
  EXPECT_TRUE(bridge->opener()->didOpenAnotherApplication());
}

// A plain UIWebView gets hardly any policy: tel:12345 is allowed as a click, though an ad web view
// refuses it. Only the toolbar address is stopped, and neither is announced.
TEST_F(WebViewDelegateTest, AWebViewOfAnotherKindIsOnlyToldAboutToolbarRequests) {
  auto plain = std::make_shared<UIWebView>(CGRectMake(0, 0, 10, 10));
  NotificationRecorder actions("didReceiveWebAction");
  auto request = NSURLRequest::requestWithURL(NSURL::URLWithString("tel:12345"));
  EXPECT_TRUE(bridge->webViewShouldStartLoadWithRequest(plain, request, UIWebViewNavigationTypeLinkClicked));
  // A page's own navigation to the toolbar arrives with its scheme in lower
  // case, as web engines normalise it.
  for (const char* address : {kORVPublisherToolbarURLString, "publishertoolbar://toolbar"}) {
    SCOPED_TRACE(address);
    auto toolbar = NSURLRequest::requestWithURL(NSURL::URLWithString(address));
    EXPECT_FALSE(bridge->webViewShouldStartLoadWithRequest(plain, toolbar, UIWebViewNavigationTypeOther));
  }
  EXPECT_TRUE(actions.received.empty());
}

TEST_F(WebViewDelegateTest, OnlyTheFirstFinishedLoadIsAnnouncedButEveryLoadGetsTheOrientation) {
  NotificationRecorder finished("webViewDidFinishLoad");
  NotificationRecorder failed("webViewDidFailLoad");
  auto application = UIApplication::sharedApplication();
  application->setStatusBarOrientation(UIInterfaceOrientationPortrait);
  loadPage("<html><body>one</body></html>");
  EXPECT_TRUE(bridge->hasLoadedAtLeastOnce());
  EXPECT_EQ(webView->orientation(), ORVInterfaceOrientationPortrait);
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("String(window.orientation)"), "0");

  // Set before the second load, because the view takes its orientation from the status bar when a
  // load finishes.
  application->setStatusBarOrientation(UIInterfaceOrientationLandscapeRight);
  loadPage("<html><body>two</body></html>");
  // Turned back before the checks, so a view that still reports landscape must have kept the value
  // from its load. It also leaves the shared application in portrait for later tests.
  application->setStatusBarOrientation(UIInterfaceOrientationPortrait);
  EXPECT_EQ(webView->orientation(), ORVInterfaceOrientationLandscapeRight);
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("String(window.orientation)"), "90");
  ASSERT_EQ(finished.received.size(), 1u);
  EXPECT_EQ(finished.received[0]->object(), webView);

  // Failures, unlike finished loads, are announced each time, and a failure after a success does
  // not take back hasLoadedAtLeastOnce().
  bridge->webViewDidFailLoadWithError(webView, nullptr);
  bridge->webViewDidFailLoadWithError(webView, nullptr);
  EXPECT_EQ(failed.received.size(), 2u);
  EXPECT_TRUE(bridge->hasLoadedAtLeastOnce());
}

// Pages send messages by navigating frames from script; none may be lost,
// and a flood of them, or of other schemes, opens nothing without a touch.
TEST_F(WebViewDelegateTest, EveryScriptedMessageOfAProtectedPageArrivesAndNoneOpensAnything) {
  // Must come before the load, since the script sends its messages as soon as it runs.
  bridge->opener()->setAutoClickProtected(true);
  LogCapture capture;
  loadPage(
      "<html><body><script>"
      "function send(url) {"
      "  var frame = document.createElement('iframe'); frame.style.display = 'none';"
      "  frame.src = url; document.body.appendChild(frame);"
      "}"
      "for (var i = 0; i < 100; i++) send('omsg://core/log?string=line-' + i);"
      "send('myapp://deal');"
      "send('omsg://core/open?a=app&u=myapp%3A%2F%2Fdeal');"
      "location.href = 'tel:12345';"
      "</script></body></html>");
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return capture.contains("line-99"); }));
  int lines = 0;
  // Adds one for each captured line that contains the prefix, so a lost message and a doubled one
  // both move the total away from 100.
  for (const auto& line : capture.lines()) lines += line.find("line-") != std::string::npos;
  EXPECT_EQ(lines, 100);
  drainMainQueue();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(slot->count("pingClickURLs"), 0);
}

}  // namespace

// A burst of more frames than the web engine keeps: every message whose frame
// the engine made reaches the bridge once, in the page's order.
TEST_F(WebViewDelegateTest, EveryMessageOfAFloodWhoseFrameExistsArrivesInOrder) {
  LogCapture capture;
  loadPage(
      "<html><body><script>"
      "for (var i = 0; i < 1500; i++) {"
      "  var frame = document.createElement('iframe'); frame.style.display = 'none';"
      "  frame.src = 'omsg://core/log?string=flood-' + i; document.body.appendChild(frame);"
      "}"
      "</script></body></html>");
  // The leading zero lets an empty result parse as 0 instead of making stoi throw; "01000" still
  // reads as 1000, since stoi works in base ten by default.
  const int frames = std::stoi("0" + webView->stringByEvaluatingJavaScriptFromString("window.frames.length"));
  ASSERT_GT(frames, 0);
  // Cuts off whatever the log puts before the message, so entries can be compared whole: a line
  // ending in "flood-7" becomes "flood-7".
  auto floodLines = [&] {
    std::vector<std::string> lines;
    for (const auto& line : capture.lines()) {
      if (line.find("flood-") != std::string::npos) lines.push_back(line.substr(line.find("flood-")));
    }
    return lines;
  };
  // Waits for at least the expected number. With an exact match, a surplus arriving between two
  // polls would run into the deadline rather than fail on the count below.
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return floodLines().size() >= static_cast<std::size_t>(frames); }))
      << floodLines().size() << " of " << frames << " messages arrived";
  // Lets late or repeated messages come in before the exact count is taken.
  drainMainQueue();
  const auto lines = floodLines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(frames));
  // Expects the numbers 0 to frames - 1 without a gap, so the frames that exist must be the first
  // ones the script asked for.
  for (int i = 0; i < frames; ++i) EXPECT_EQ(lines[i], "flood-" + std::to_string(i));
}
