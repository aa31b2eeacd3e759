/*
 * Drives a real opener through its message handler and checks what leaves it. Each omsg URL is
 * wrapped in a request and handed to the handler; a recording slot, a list of opened addresses and
 * a test web server then show the result. Openings are queued for the main thread, so the send
 * helper drains the queues before a test looks. A derived fixture adds a shown window and a
 * product page for the messages that present a store sheet.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ads/web/ORVDefaultOMSGHandler.h"
#include "ads/web/ORVOpenerOMSGHandler.h"
#include "ads/web/ORVWebView.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "tests/ads/RecordingSlot.h"
#include "tests/ads/web/MainQueueDrain.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/servers/WebTestServer.h"
#include "tests/support/ui/URLOpening.h"
#include "tests/support/ui/ViewAnimations.h"

namespace {

std::shared_ptr<NSURLRequest> message(const std::string& url) {
  return NSURLRequest::requestWithURL(NSURL::URLWithString(url));
}

std::string escaped(const std::string& url) {
  std::string out;
  for (char c : url) {
    if (c == ':' || c == '/' || c == '?' || c == '&' || c == '=') {
      // Room for the percent sign, two hex digits and the terminating zero.
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", static_cast<unsigned char>(c));
      out += buffer;
    } else {
      out += c;
    }
  }
  return out;
}

class OpenerMessagesTest : public testing::Test {
 protected:
  void SetUp() override {
    webView = ORVWebView::initWithFrame(CGRectMake(0, 0, 320, 50));
    opener->setSlot(slot);
    opener->setWebView(webView);
    opener->setViewController(presenter);
    setOpenableURLSchemes({"http", "https", "myapp"});
    // Stands in for the desktop: it notes the address and reports success. It holds this fixture,
    // so TearDown must replace it before the fixture goes.
    setURLOpener([this](const NSURLPtr& url) {
      opened.push_back(url->absoluteString());
      return true;
    });
  }
  void TearDown() override {
    setURLOpener({});
    setOpenableURLSchemes({"http", "https"});
  }
  void send(const std::string& url) {
    handler->handleRequestWebView(message(url), webView);
    // The handler may only queue its work. Without the drain, a check that nothing was opened
    // would pass simply because it ran too early.
    ASSERT_TRUE(drainMainQueues());
  }

  TemporaryHome home;
  std::shared_ptr<ORVWebView> webView;
  std::shared_ptr<RecordingSlot> slot = std::make_shared<RecordingSlot>();
  std::shared_ptr<UIResponder> presenter = std::make_shared<UIResponder>();
  std::shared_ptr<ORVOpener> opener = ORVOpener::init();
  // Members are initialized in the order they are declared, so the opener must stay above the
  // handler that is built from it.
  std::shared_ptr<ORVOpenerOMSGHandler> handler = ORVOpenerOMSGHandler::initWithOpener(opener);
  std::vector<std::string> opened;
};

TEST_F(OpenerMessagesTest, OpenWithoutAScreenOfItsOwnLeavesTheAppWithTheCountedURL) {
  // No "a", an unknown one, "app" and "call" all leave the application; an
  // opener without protection needs no touch.
  for (const char* action : {"", "&a=unknown", "&a=app", "&a=call"}) {
    send(std::string("omsg://h/open?u=myapp%3A%2F%2Fdeal") + action);
  }
  // What opens is the address with "counted=1" added, not the bare one from the message. Four
  // actions make four openings, four leave events and four pings.
  EXPECT_EQ(opened, std::vector<std::string>(4, "myapp://deal?counted=1"));
  EXPECT_EQ(slot->count("adWillLeaveApplication"), 4);
  EXPECT_EQ(slot->count("pingClickURLs"), 4);
  // Without a URL, or with an empty one, nothing happens: no click is counted.
  send("omsg://h/open?a=app");
  send("omsg://h/open");
  send("omsg://h/open?a=app&u=");
  send("omsg://h/open?u=");
  // The totals still stand at the four from the loop above, so none of the messages without an
  // address added anything.
  EXPECT_EQ(opened.size(), 4u);
  EXPECT_EQ(slot->countedClicks.size(), 4u);
  EXPECT_EQ(slot->count("pingClickURLs"), 4);
}

TEST_F(OpenerMessagesTest, AProtectedOpenerOpensOnlyAfterATouch) {
  opener->setAutoClickProtected(true);
  send("omsg://h/open?u=myapp%3A%2F%2Fdeal");
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(slot->count("pingClickURLs"), 0);
  // The touch is the only difference between the two sends. The first one was dropped for good:
  // just one opening is recorded after the second.
  webView->setTouched(true);
  send("omsg://h/open?u=myapp%3A%2F%2Fdeal");
  EXPECT_EQ(opened, std::vector<std::string>{"myapp://deal?counted=1"});
}

TEST_F(OpenerMessagesTest, InAppPurchasesNeedAProductAndAQuantityFromOneToTen) {
  struct Case {
    const char* query;
    const char* purchase;  // nullptr: nothing reaches the slot
  };
  const Case cases[] = {
      {"product_id=gem&quantity=1", "didReceiveInAppPurchase gem x1"},
      {"product_id=gem&quantity=10", "didReceiveInAppPurchase gem x10"},
      {"product_id=gem&quantity=3rd", "didReceiveInAppPurchase gem x3"},
      {"product_id=gem&quantity=0", nullptr},
      {"product_id=gem&quantity=11", nullptr},
      {"product_id=gem&quantity=-1", nullptr},
      {"product_id=gem&quantity=99999999999999999999", nullptr},
      {"product_id=gem&quantity=4294967297", nullptr},
      {"product_id=gem", nullptr},
      {"quantity=1", nullptr},
  };
  // The quantity is read from the start of the text, so "3rd" buys 3. 4294967297 is 2^32 + 1 and
  // would turn into an allowed 1 if it were cut to 32 bits before the range check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // Cleared for each case, because the whole list is compared: first the purchase, then the
    // ping, and nothing else.
    slot->events.clear();
    send(std::string("omsg://h/open?a=in_app_purchase&") + c.query);
    if (c.purchase) {
      EXPECT_EQ(slot->events, (std::vector<std::string>{c.purchase, "pingClickURLs"}));
    } else {
      EXPECT_TRUE(slot->events.empty());
    }
  }
}

TEST_F(OpenerMessagesTest, PurchaseReportingTemplatesAreSplitAtWhiteSpace) {
  // Two spaces and a newline lie between the templates, and a tab, a carriage return and a newline
  // follow the last. Neither run may produce an empty entry, and "@status@" must arrive
  // unreplaced.
  send("omsg://h/open?a=in_app_purchase&product_id=gem&quantity=2&report_urls=" +
       escaped("https://r.test/a?s=@status@") + "%20%20%0A" + escaped("https://r.test/b") + "%09%0D%0A");
  EXPECT_EQ(slot->purchaseReportingURLStringFormats,
            (std::vector<std::string>{"https://r.test/a?s=@status@", "https://r.test/b"}));
}

TEST_F(OpenerMessagesTest, CustomCloseParameter) {
  const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {"true", false}, {"", false}, {" 1", false}};
  // Only the exact text "1" asks for a custom close; even a leading space makes it false.
  // Parameters without a notification, checked after the loop, give false too.
  for (const auto& [value, useCustomClose] : cases) {
    auto note = std::make_shared<ORVNotification>("open", NSDictionary::withStringKeys({{"custom_close", NSStr(value)}}));
    EXPECT_EQ(ORVOpenerOMSGHandler::shouldUseCustomClose({nullptr, note}), useCustomClose) << value;
  }
  EXPECT_FALSE(ORVOpenerOMSGHandler::shouldUseCustomClose({}));
}

TEST_F(OpenerMessagesTest, OrientationParameter) {
  const std::pair<const char*, long> cases[] = {{"p", 2}, {"l", 3}, {"x", 1}, {"", 1}, {"P", 1}};
  // "p" gives 2 and "l" gives 3. Any other text in the table, the capital "P" included, gives 1,
  // and so do parameters without a notification.
  for (const auto& [value, orientation] : cases) {
    auto note = std::make_shared<ORVNotification>("open", NSDictionary::withStringKeys({{"o", NSStr(value)}}));
    EXPECT_EQ(ORVOpenerOMSGHandler::orientationFromParams({nullptr, note}), orientation) << value;
  }
  EXPECT_EQ(ORVOpenerOMSGHandler::orientationFromParams({}), 1);
}

TEST_F(OpenerMessagesTest, ClicksAndTrackingMessagesPingWebAddressesOnly) {
  WebTestServer server;
  server.serve("/click", "text/plain", "ok");
  server.serve("/track", "text/plain", "ok");
  auto defaults = ORVDefaultOMSGHandler::init();

  // Neither needs a touch: they show nothing.
  EXPECT_TRUE(handler->handleRequestWebView(message("omsg://h/click?u=" + escaped(server.url("/click"))), webView));
  EXPECT_TRUE(defaults->handleRequestWebView(message("omsg://h/httpTrack?u=" + escaped(server.url("/track"))), webView));
  // The return value says that the message was recognized, not that a ping was sent: a file
  // address and a missing one are both taken, yet neither reaches the network.
  EXPECT_TRUE(defaults->handleRequestWebView(message("omsg://h/httpTrack?u=file%3A%2F%2F%2Fetc%2Fpasswd"), webView));
  EXPECT_TRUE(defaults->handleRequestWebView(message("omsg://h/httpTrack"), webView));
  EXPECT_TRUE(handler->handleRequestWebView(message("omsg://h/click"), webView));

  ASSERT_TRUE(runMainLoopUntil([&] { return server.requests().size() >= 2; }));
  // Two requests are expected. The extra tenth of a second lets an unwanted third one show up
  // before the list is read.
  runMainLoopFor(0.1);
  std::vector<std::string> paths;
  for (const auto& request : server.requests()) paths.push_back(request.path);
  // The two pings are independent and may arrive in either order, so the paths are sorted before
  // comparing.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"/click?counted=1", "/track"}));
  // A click without an address still passes through the slot's counting as empty text, unlike an
  // open message without one, but no request follows from it.
  EXPECT_EQ(slot->countedClicks, (std::vector<std::string>{server.url("/click"), ""}));
  EXPECT_TRUE(opened.empty());
}

TEST_F(OpenerMessagesTest, FetchingTheStoreSheetPrefetchesItAndShowsNothing) {
  EXPECT_TRUE(handler->handleRequestWebView(message("omsg://h/fetchAppStore?product_id=12"), webView));
  EXPECT_TRUE(handler->handleRequestWebView(message("omsg://h/fetchAppStore"), webView));
  EXPECT_FALSE(handler->handleRequestWebView(message("omsg://h/log"), webView));
  // Both fetch messages were taken, but the one without a product has nothing to prefetch, so the
  // cache holds a single sheet, keyed by its product ID.
  ASSERT_EQ(opener->cachedStoreProductViewController().size(), 1u);
  EXPECT_EQ(opener->cachedStoreProductViewController().begin()->first, "12");
  EXPECT_EQ(slot->count("pingClickURLs"), 0);
}

class OpenerStoreMessagesTest : public OpenerMessagesTest {
 protected:
  void SetUp() override {
    OpenerMessagesTest::SetUp();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Replaces the plain responder that the base SetUp installed, since a sheet needs a view
    // controller in a shown window. The base must therefore run first.
    opener->setViewController(root);
    store.serve("/product", "text/html", "<html><body>Product</body></html>");
  }
  void TearDown() override {
    finishAllAnimations();
    // The standard defaults outlive the fixture, so a store address left there would reach later
    // tests.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("QuorlinStoreProductPageURL");
    OpenerMessagesTest::TearDown();
  }
  void configureStore(const std::string& address) {
    NSUserDefaults::standardUserDefaults()->setObjectForKey(NSStr(address), "QuorlinStoreProductPageURL");
  }
  std::shared_ptr<SKStoreProductViewController> shownSheet() const {
    // Null both when nothing is presented and when what is presented is not a store sheet.
    return std::dynamic_pointer_cast<SKStoreProductViewController>(root->presentedViewController());
  }
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
  WebTestServer store;
};

TEST_F(OpenerStoreMessagesTest, WaitForFetchDecidesBetweenTheLoadedAndThePrefetchedSheet) {
  configureStore(store.url("/product"));
  struct Case {
    const char* wait;
    bool waits;
  };
  // A missing parameter means wait. One that is present waits only for the exact text "true", so
  // "TRUE" and "1" do not wait. The waiting cases must come first: they expect an empty cache, and
  // a case that does not wait leaves its prefetched sheet there.
  const Case cases[] = {{"", true}, {"&wait_for_fetch=true", true}, {"&wait_for_fetch=false", false},
                        {"&wait_for_fetch=TRUE", false}, {"&wait_for_fetch=1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wait);
    slot->events.clear();
    // The server's list grows over all cases, so each case compares with the count from just
    // before its own message.
    const auto storeRequestsBefore = store.requests().size();
    send(std::string("omsg://h/open?a=in_app_store&product_id=42&u=myapp%3A%2F%2Ffallback") + c.wait);
    if (c.waits) {
      ASSERT_TRUE(runMainLoopUntil([&] { return shownSheet() != nullptr; }, 30));
      EXPECT_GT(store.requests().size(), storeRequestsBefore) << "shown once the product arrived";
      EXPECT_TRUE(opener->cachedStoreProductViewController().empty()) << "a sheet of its own, not a prefetched one";
      EXPECT_EQ(slot->count("pingClickURLs"), 1);
    } else {
      EXPECT_TRUE(shownSheet()) << "the prefetched sheet shows at once";
      EXPECT_EQ(shownSheet(), opener->cachedStoreProductViewController().at("42"));
      EXPECT_EQ(slot->count("pingClickURLs"), 0);
    }
    // The sheet must finish appearing before it is dismissed, and finish leaving before the next
    // case presents another from the same root.
    finishAllAnimations();
    root->dismissViewControllerAnimated(false);
    finishAllAnimations();
  }
  EXPECT_TRUE(opened.empty());
}

TEST_F(OpenerStoreMessagesTest, AStoreThatDoesNotAnswerSendsTheClickToTheFallback) {
  configureStore(store.url("/missing"));
  send("omsg://h/open?a=in_app_store&product_id=42&u=myapp%3A%2F%2Ffallback");
  ASSERT_TRUE(runMainLoopUntil([&] { return !opened.empty(); }, 30));
  // The fallback opens exactly as given, without the "counted=1" that an ordinary open adds.
  EXPECT_EQ(opened, std::vector<std::string>{"myapp://fallback"});
  EXPECT_FALSE(shownSheet());
}

}  // namespace
