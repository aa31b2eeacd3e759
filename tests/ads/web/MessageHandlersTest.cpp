/*
 * Feeds omsg URLs straight to the default and the active-view message handlers and checks what
 * comes of them. The return value tells whether a handler took the message; its effects are read
 * from a log capture, a sound counter, a fake screen, the web view's flags or a script in the
 * page. The fixture gives each test a new web view and new handlers. The touch recorder and the
 * openable schemes live outside the fixture, so they are put back after use.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "ads/web/ORVActiveViewOMSGHandler.h"
#include "ads/web/ORVAdScreenProtocols.h"
#include "ads/web/ORVDefaultOMSGHandler.h"
#include "ads/web/ORVWebView.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/MainContextSpin.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/services/SystemSounds.h"
#include "tests/support/ui/URLOpening.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

std::shared_ptr<NSURLRequest> handlerMessage(const std::string& url) {
  return NSURLRequest::requestWithURL(NSURL::URLWithString(url));
}

// Both a responder and an ad screen: the first lets it be set as the web view's controller, the
// second lets a close message find something to relinquish. It counts the calls and closes
// nothing.
class FakeScreen : public UIResponder, public ORVAdScreenProtocol {
 public:
  std::shared_ptr<ORVSlotProtocol> adSlot() const override { return nullptr; }
  void relinquishScreen() override { ++relinquished; }
  bool viewDidAppear() const override { return true; }
  int relinquished = 0;
};

// Counts notifications, not changes of value, so a test can see whether a repeated value is
// reported again.
class CountingObserver : public ORVWebViewActiveViewMonitoring {
 public:
  void webViewDidChangeActiveViewVisibility(ORVWebView*) override { ++changes; }
  int changes = 0;
};

class MessageHandlersTest : public testing::Test {
 protected:
  void SetUp() override { webView = ORVWebView::initWithFrame(CGRectMake(0, 0, 320, 50)); }
  // A test's recorder may capture its local variables by reference. Left installed, it would write
  // to them after they are gone.
  void TearDown() override { ORVDefaultOMSGHandler::setTouchRecorder({}); }

  std::shared_ptr<ORVWebView> webView;
  std::shared_ptr<ORVDefaultOMSGHandler> defaults = ORVDefaultOMSGHandler::init();
  std::shared_ptr<ORVActiveViewOMSGHandler> activeView = ORVActiveViewOMSGHandler::init();
};

TEST_F(MessageHandlersTest, TakeOnlyTheMessagesTheyRegistered) {
  EXPECT_TRUE(defaults->handleRequestWebView(handlerMessage("omsg://h/vibrate"), webView));
  // The scheme matches in either case and a log message needs no web view. The message name is
  // stricter: "Log" with a capital is refused on the next line.
  EXPECT_TRUE(defaults->handleRequestWebView(handlerMessage("OMSG://h/log?string=x"), nullptr));
  EXPECT_FALSE(defaults->handleRequestWebView(handlerMessage("omsg://h/Log"), webView));
  // This name belongs to the active-view handler, which takes it at the end of this test.
  EXPECT_FALSE(defaults->handleRequestWebView(handlerMessage("omsg://h/visibilityChanged"), webView));
  EXPECT_FALSE(defaults->handleRequestWebView(handlerMessage("http://h/log"), webView));
  EXPECT_FALSE(defaults->handleRequestWebView(handlerMessage("omsg://h"), webView));
  EXPECT_FALSE(defaults->handleRequestWebView(nullptr, webView));
  EXPECT_TRUE(activeView->handleRequestWebView(handlerMessage("omsg://h/visibilityChanged"), webView));
}

TEST_F(MessageHandlersTest, IntegersAreReadFromTheStartOfTheText) {
  auto parameters = NSDictionary::withStringKeys({
      {"digits", NSStr("42")},
      {"trailing", NSStr("12abc")},
      {"letters", NSStr("abc")},
      {"negative", NSStr(" -7")},
      {"empty", NSStr("")},
      {"huge", NSStr("99999999999999999999999")},
      {"number", NSNumber::numberWithInt(5)},
      {"other", NSDictionary::dictionary()},
  });
  // The default of -1 comes back only for a missing key or a value that is neither text nor
  // number. Text without digits gives 0 instead, and text too large for the type stops at
  // LLONG_MAX.
  const std::pair<const char*, long long> cases[] = {
      {"digits", 42}, {"trailing", 12}, {"letters", 0},  {"negative", -7}, {"empty", 0},
      {"huge", LLONG_MAX}, {"number", 5},  {"other", -1}, {"missing", -1},
  };
  for (const auto& [key, expected] : cases) {
    EXPECT_EQ(ORVDefaultOMSGHandler::integerForKeyFromDictionaryWithDefaultValue(key, parameters.get(), -1), expected)
        << key;
  }
  EXPECT_EQ(ORVDefaultOMSGHandler::integerForKeyFromDictionaryWithDefaultValue("digits", nullptr, 3), 3);
}

TEST_F(MessageHandlersTest, TouchesGoToTheRecorderWithMinusOneForWhatIsMissing) {
  std::vector<std::tuple<long long, long long, long long>> touches;
  ORVDefaultOMSGHandler::setTouchRecorder([&](long long x, long long y, long long d) { touches.emplace_back(x, y, d); });
  defaults->handleRequestWebView(handlerMessage("omsg://h/touch"), webView);
  defaults->handleRequestWebView(handlerMessage("omsg://h/touch?tx=12px&ty=abc&td=300"), webView);
  // The first message has no parameters, so all three are -1. In the second, "12px" gives 12 and
  // "abc" gives 0, which keeps "not a number" apart from "missing".
  EXPECT_EQ(touches, (std::vector<std::tuple<long long, long long, long long>>{{-1, -1, -1}, {12, 0, 300}}));
}

TEST_F(MessageHandlersTest, LogsVibratesAndClosesTheScreen) {
  LogCapture capture;
  defaults->handleRequestWebView(handlerMessage("omsg://h/log?string=from%20the%20page"), webView);
  EXPECT_TRUE(capture.contains("from the page"));

  // The count is a running total that may already include earlier sounds, so only the difference
  // of one is checked.
  std::size_t sounds = playedSystemSoundCount();
  defaults->handleRequestWebView(handlerMessage("omsg://h/vibrate"), webView);
  EXPECT_EQ(playedSystemSoundCount(), sounds + 1);

  auto screen = std::make_shared<FakeScreen>();
  // Close is sent three times: with no controller set, with a plain responder that is no ad
  // screen, and with the fake screen. Only the last can be relinquished, hence the count of 1.
  defaults->handleRequestWebView(handlerMessage("omsg://h/close"), webView);
  webView->setViewController(std::make_shared<UIResponder>());
  defaults->handleRequestWebView(handlerMessage("omsg://h/close"), webView);
  webView->setViewController(screen);
  defaults->handleRequestWebView(handlerMessage("omsg://h/close"), webView);
  EXPECT_EQ(screen->relinquished, 1);
}

TEST_F(MessageHandlersTest, AnswersWhichURLsCanBeOpenedIntoThePage) {
  setOpenableURLSchemes({"http", "https", "myapp"});
  bool loaded = false;
  class Loaded : public UIWebViewDelegate {
   public:
    explicit Loaded(bool& flag) : flag_(flag) {}
    void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { flag_ = true; }
    bool& flag_;
  };
  auto watcher = std::make_shared<Loaded>(loaded);
  // Set before loading starts, so the end of the load cannot be missed.
  webView->setDelegate(watcher);
  webView->loadHTMLString(
      "<html><body><script>window.got = '';"
      "function ORMA_ReceiveMessage(name, info) { window.got = name + ' ' + JSON.stringify(info); }"
      "</script></body></html>",
      NSURL::URLWithString("http://ads.example.test/ad.html"));
  // The answer goes to a function that the page's script defines, so the page must have loaded
  // before the question is asked.
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return loaded; }));

  defaults->handleRequestWebView(handlerMessage("omsg://h/canOpenURLs?urls=myapp%3A%2F%2Fx,tel%3A1,https%3A%2F%2Fa.test"),
                                 webView);
  std::string got;
  // The condition also stores what it read, so the text that ends the wait is the text compared
  // below.
  ASSERT_TRUE(spinMainContextUntilInTime(
      [&] { return !(got = webView->stringByEvaluatingJavaScriptFromString("window.got")).empty(); }));
  // The keys come out sorted, not in the order asked, which was myapp, tel, https. "tel:1" is
  // false because its scheme is not in the list set above.
  EXPECT_EQ(got, R"(openableURLs {"https://a.test":true,"myapp://x":true,"tel:1":false})");
  setOpenableURLSchemes({"http", "https"});
}

TEST_F(MessageHandlersTest, ViewabilityMessagesUpdateTheWebViewAndTellItsObserver) {
  auto observer = std::make_shared<CountingObserver>();
  webView->setActiveViewObserver(observer);
  const std::pair<const char*, bool> visibility[] = {
      {"omsg://h/visibilityChanged?isVisible=1", true},
      {"omsg://h/visibilityChanged?isVisible=1", true},
      {"omsg://h/visibilityChanged?isVisible=true", false},
      {"omsg://h/visibilityChanged?isVisible=1", true},
      {"omsg://h/visibilityChanged", false},
  };
  // Only the exact text "1" means visible; "true" and a missing parameter both read as not
  // visible.
  for (const auto& [url, visible] : visibility) {
    activeView->handleRequestWebView(handlerMessage(url), webView);
    EXPECT_EQ(webView->activeViewVisibility(), visible) << url;
  }
  // Five messages give five notifications, although the second repeats the value of the first: the
  // observer hears each message, not just each change.
  EXPECT_EQ(observer->changes, 5);

  // The ping type is compared with its case, so "UnloadPing" leaves the flag unset, as does a
  // message without a type.
  activeView->handleRequestWebView(handlerMessage("omsg://h/activeViewPingSent?pingType=UnloadPing"), webView);
  activeView->handleRequestWebView(handlerMessage("omsg://h/activeViewPingSent"), webView);
  EXPECT_FALSE(webView->activeViewUnloadPingReceived());
  activeView->handleRequestWebView(handlerMessage("omsg://h/activeViewPingSent?pingType=unloadPing"), webView);
  EXPECT_TRUE(webView->activeViewUnloadPingReceived());
}

TEST(ActiveViewRectDictionaryTest, StandardizesTheRectangle) {
  // A negative extent moves the origin and turns positive: x is 10 - 4 = 6 with width 4, and y is
  // 20 - 6.5 = 13.5 with height 6.5.
  auto dictionary = ORVActiveViewDictionaryFromRect(CGRectMake(10, 20, -4, -6.5));
  auto number = [&](const char* key) { return std::dynamic_pointer_cast<NSNumber>(dictionary->objectForKey(key))->doubleValue(); };
  EXPECT_EQ(number("x"), 6);
  EXPECT_EQ(number("y"), 13.5);
  EXPECT_EQ(number("w"), 4);
  EXPECT_EQ(number("h"), 6.5);
}

}  // namespace
