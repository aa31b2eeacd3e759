// The opener with the platform's own composers and store sheet, presenting
// from a shown window's root. No screen factory is installed in this
// program: the screens live above the web runtime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/foundation/ORVApplication.h"
#include "ads/web/ORVOpener.h"
#include "ads/web/ORVSDKCoreController.h"
#include "ads/web/ORVWebView.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "tests/ads/RecordingSlot.h"
#include "tests/ads/web/MainQueueDrain.h"
#include "tests/ads/web/SDKCoreTestSupport.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/servers/WebTestServer.h"
#include "tests/support/ui/URLOpening.h"
#include "tests/support/ui/ViewAnimations.h"

namespace {

// Upper limit for waits on page loads. A wait ends as soon as its condition holds, so a passing
// test does not spend this time.
constexpr double kOpenerDeadlineSeconds = 30;

// Tells the two outcomes apart: "inApp" for a store sheet or a purchase, "left" for another
// application. The mail and message composers also count as "left", although they are presented
// from the root.
class RecordingOpenerDelegate : public ORVOpenerDelegate {
 public:
  void didOpenInApplication() override { events.push_back("inApp"); }
  void didLeaveApplication() override { events.push_back("left"); }
  std::vector<std::string> events;
};

// A root screen that can take the focus back from what it presented.
class FocusableRoot : public UIViewController {
 public:
  bool canBecomeFirstResponder() const override { return true; }
};

// Joins an opener to three recorders: the slot, the delegate and the list of opened addresses. The
// opener starts without protection, so the tests on this fixture need no touch unless a derived
// fixture turns protection on.
class OpenerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Tests store capabilities and a store address in the shared defaults. Resetting them at both
    // ends keeps one test's settings out of the next.
    NSUserDefaults::resetStandardUserDefaults();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    webView = ORVWebView::initWithFrame(CGRectMake(0, 0, 320, 50));
    opener->setSlot(slot);
    opener->setWebView(webView);
    opener->setViewController(root);
    opener->setDelegate(delegate);
    setOpenableURLSchemes({"http", "https", "myapp"});
    setURLOpener([this](const NSURLPtr& url) {
      // A null address is recorded as empty text, so an opening without a URL would show in the
      // outcome instead of crashing the recorder.
      opened.push_back(url ? url->absoluteString() : "");
      return true;
    });
  }
  void TearDown() override {
    finishAllAnimations();
    // The installed function holds this fixture and must be gone before the fixture is destroyed.
    setURLOpener({});
    setOpenableURLSchemes({"http", "https"});
    NSUserDefaults::resetStandardUserDefaults();
  }
  static std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }
  // What reached the slot, the delegate and the desktop, in one line each.
  std::string outcome() {
    // Openings run after the current event, so the queues are drained before anything is read.
    // Each event ends in ";" and the three parts are parted by " |", so " | |" means that nothing
    // happened. The recorders are not cleared here: a second call in the same test repeats what
    // the first one showed.
    drainMainQueues();
    std::string text;
    for (const auto& event : slot->events) text += event + ";";
    text += " |";
    for (const auto& event : delegate->events) text += event + ";";
    text += " |";
    for (const auto& url : opened) text += url + ";";
    return text;
  }

  TemporaryHome home;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<FocusableRoot> root = std::make_shared<FocusableRoot>();
  std::shared_ptr<ORVWebView> webView;
  std::shared_ptr<RecordingSlot> slot = std::make_shared<RecordingSlot>();
  std::shared_ptr<RecordingOpenerDelegate> delegate = std::make_shared<RecordingOpenerDelegate>();
  std::shared_ptr<ORVOpener> opener = ORVOpener::init();
  std::vector<std::string> opened;
};

TEST_F(OpenerTest, AnUnprotectedOpenerLeavesWithoutATouchInTheDocumentedOrder) {
  // Makes sure the premise holds: with a touch already noted, the test would say nothing about an
  // opener that needs none.
  ASSERT_FALSE(webView->touched());
  opener->openApp(NSURL::URLWithString("myapp://deal"));
  EXPECT_TRUE(opened.empty()) << "the URL opens after the current event";
  // The order is checked within each part only. The text cannot show whether the slot heard before
  // the delegate or before the desktop.
  EXPECT_EQ(outcome(), "pingClickURLs;adWillLeaveApplication;willLeaveAppDueToClick; |left; |myapp://deal;");
  EXPECT_TRUE(opener->didOpenAnotherApplication());

  opener->openApp(nullptr);
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(OpenerTest, WithoutScreensTheScreenActionsDoNothingButSaySo) {
  // Captures from before the first action, because the logged message is the only trace that these
  // calls leave.
  LogCapture log;
  opener->openBrowserToURLSupportedOrientations(NSURL::URLWithString("https://landing.test/"), 1);
  opener->openWebAppSupportedOrientationsUsingCustomClose(NSURL::URLWithString("https://landing.test/"), 1, false);
  opener->openWebAppWithHTMLSupportedOrientationsUsingCustomClose(NSStr("<p>x</p>"), 1, false);
  opener->expandToWebAppWithSupportedOrientationsUsingCustomClose(1, false);
  EXPECT_FALSE(root->presentedViewController());
  // No ping is counted either: a screen that cannot be shown is not a click.
  EXPECT_EQ(outcome(), " | |");
  EXPECT_TRUE(log.contains("No full-screen ad screens are available. Cannot open the ad's screen."));
}

TEST_F(OpenerTest, MailAddressesFillTheComposer) {
  defaults()->setBool(true, "QuorlinCanSendMail");
  struct Case {
    const char* url;
    std::vector<std::string> cc, bcc;
    std::string subject, body;
  };
  const Case cases[] = {
      {"mailto:ann@example.org", {}, {}, "", ""},
      {"mailto:ann@example.org?CC=bob@example.org,cy@example.org&Subject=Lunch%20now&body=At%20noon&bcc=dee@example.org",
       {"bob@example.org", "cy@example.org"}, {"dee@example.org"}, "Lunch now", "At noon"},
  };
  // Field names match in either case, as "CC" and "Subject" show. Commas separate the addresses
  // and "%20" is decoded to a space. An address without fields gives a composer with empty ones,
  // not a failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    opener->openEmailComposer(NSURL::URLWithString(c.url));
    finishAllAnimations();
    auto composer = std::dynamic_pointer_cast<MFMailComposeViewController>(root->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->toRecipients(), std::vector<std::string>{"ann@example.org"});
    EXPECT_EQ(composer->ccRecipients(), c.cc);
    EXPECT_EQ(composer->bccRecipients(), c.bcc);
    EXPECT_EQ(composer->subject(), c.subject);
    EXPECT_EQ(composer->messageBody(), c.body);
    EXPECT_FALSE(composer->isMessageBodyHTML());
    // The composer reports its end to the opener, so the test can play the user's part by calling
    // that method on the opener directly.
    EXPECT_EQ(composer->mailComposeDelegate(), opener);
    EXPECT_EQ(composer->modalTransitionStyle(), UIModalTransitionStyleCoverVertical);

    // Finishing takes the composer down and gives the focus back.
    opener->mailComposeControllerDidFinishWithResult(composer, MFMailComposeResultCancelled, nullptr);
    finishAllAnimations();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_TRUE(root->isFirstResponder());
    // Gives the focus up again, so that the next round proves anew that finishing a composer
    // returns it.
    root->resignFirstResponder();
  }
  // One ping and one "left" for each of the two composers. The slot hears no
  // adWillLeaveApplication, and nothing goes to the desktop.
  EXPECT_EQ(outcome(), "pingClickURLs;pingClickURLs; |left;left; |");
}

TEST_F(OpenerTest, MailThatCannotBeSentShowsNothingAndCountsNothing) {
  // Written out as false, so the test does not depend on what an unset flag means.
  defaults()->setBool(false, "QuorlinCanSendMail");
  opener->openEmailComposer(NSURL::URLWithString("mailto:ann@example.org"));
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_EQ(outcome(), " | |");
}

// A click counts, and the slot hears that the user leaves, only once
// another application took the address.
TEST_F(OpenerTest, AnAddressThatOpensNothingCountsNothing) {
  // The four special schemes are declared openable on purpose: their refusal then has to come from
  // the opener and not from this list. Only "unknown-scheme" is left out of it.
  setOpenableURLSchemes({"http", "https", "myapp", "file", "javascript", "data", "about"});
  const char* const addresses[] = {"javascript:alert(1)", "file:///etc/hostname", "data:text/html,<p>x</p>",
                                   "about:blank", "unknown-scheme://x"};
  for (const char* address : addresses) opener->openApp(NSURL::URLWithString(address));
  EXPECT_EQ(outcome(), " | |");
  EXPECT_FALSE(opener->didOpenAnotherApplication());

  // This desktop is asked but declines. The "refused" entry proves that the address got that far,
  // and the empty slot and delegate parts prove that the events wait for its answer.
  setURLOpener([this](const NSURLPtr& url) {
    opened.push_back("refused " + url->absoluteString());
    return false;
  });
  opener->openApp(NSURL::URLWithString("myapp://deal"));
  EXPECT_EQ(outcome(), " | |refused myapp://deal;") << "the desktop did not take it";
  EXPECT_FALSE(opener->didOpenAnotherApplication());
}

TEST_F(OpenerTest, MessageAddressesFillTheComposerOnlyWhereTextsCanBeSent) {
  defaults()->setBool(true, "QuorlinCanSendText");
  opener->openSmsComposer(NSURL::URLWithString("sms:5550100,5550199?body=See%20you"));
  finishAllAnimations();
  auto composer = std::dynamic_pointer_cast<MFMessageComposeViewController>(root->presentedViewController());
  ASSERT_TRUE(composer);
  // Commas separate the numbers, and the body is decoded from the query, so "See%20you" reads "See
  // you".
  EXPECT_EQ(composer->recipients(), (std::vector<std::string>{"5550100", "5550199"}));
  EXPECT_EQ(composer->body(), "See you");
  opener->messageComposeViewControllerDidFinishWithResult(composer, MessageComposeResultSent);
  finishAllAnimations();
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_EQ(outcome(), "pingClickURLs; |left; |");

  opener->openSmsComposer(NSURL::URLWithString("sms:5550100"));
  finishAllAnimations();
  composer = std::dynamic_pointer_cast<MFMessageComposeViewController>(root->presentedViewController());
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->recipients(), std::vector<std::string>{"5550100"});
  EXPECT_EQ(composer->body(), "");
  // A cancelled message goes through the same callback as the sent one above, and the composer has
  // to come down before the last part checks that nothing is presented.
  opener->messageComposeViewControllerDidFinishWithResult(composer, MessageComposeResultCancelled);
  finishAllAnimations();

  // The outcome adds up over the whole test, so the events of the two composers are dropped before
  // checking that the third call adds none.
  slot->events.clear();
  delegate->events.clear();
  defaults()->setBool(false, "QuorlinCanSendText");
  opener->openSmsComposer(NSURL::URLWithString("sms:5550100"));
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_EQ(outcome(), " | |") << "a device that cannot text does nothing at all";
}

TEST_F(OpenerTest, ActionsNeedSomethingToActOnAndAScreenToPresentFrom) {
  defaults()->setBool(true, "QuorlinCanSendMail");
  // Each call lacks one thing: this one has a root but no address, the next an address but no
  // controller. Mail is enabled, so that cannot be the reason why nothing happens.
  opener->openEmailComposer(nullptr);
  opener->setViewController(nullptr);
  opener->openEmailComposer(NSURL::URLWithString("mailto:ann@example.org"));
  EXPECT_EQ(outcome(), " | |");
}

class OpenerStoreSheetTest : public OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    server.serve("/product", "text/html", "<html><body><h1>Product</h1></body></html>");
  }
  // Needs no cleanup of its own, since the base TearDown resets the defaults.
  void configureStore(const std::string& address) { defaults()->setObjectForKey(NSStr(address), "QuorlinStoreProductPageURL"); }
  // The recorded paths include the query, which lets a test see the product ID that was asked for.
  std::vector<std::string> storePaths() const {
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) paths.push_back(request.path);
    return paths;
  }
  WebTestServer server;
};

TEST_F(OpenerStoreSheetTest, WaitingForTheProductShowsTheSheetOnceItsPageArrived) {
  configureStore(server.url("/product"));
  opener->openInAppStoreWithProductIDFallbackURLStringShouldWaitForFetch("42", NSURL::URLWithString("myapp://fallback"),
                                                                        true);
  // Checked right after the call, before the main loop has had a chance to deliver the page.
  EXPECT_FALSE(root->presentedViewController()) << "not before the product's page arrived";
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return std::dynamic_pointer_cast<SKStoreProductViewController>(root->presentedViewController()) != nullptr; },
      kOpenerDeadlineSeconds));
  // The product ID is appended to the configured address as "?id=42". A single entry also shows
  // that waiting loads the page once, with no separate prefetch.
  EXPECT_EQ(storePaths(), std::vector<std::string>{"/product?id=42"});
  EXPECT_EQ(outcome(), "pingClickURLs; |inApp; |");

  // The sheet's Done goes back through the opener, which takes it down.
  auto sheet = std::dynamic_pointer_cast<SKStoreProductViewController>(root->presentedViewController());
  EXPECT_EQ(sheet->delegate(), opener);
  // The sheet must finish appearing before its Done is acted on, and the second call lets it
  // finish leaving before the root is checked.
  finishAllAnimations();
  opener->productViewControllerDidFinish(sheet);
  finishAllAnimations();
  EXPECT_FALSE(root->presentedViewController());
}

TEST_F(OpenerStoreSheetTest, AProductThatDoesNotLoadOpensTheFallbackOutside) {
  // The server has no page at this path, so the product cannot load.
  configureStore(server.url("/missing"));
  // This shorter call takes no wait argument and, as the outcome shows, turns to the fallback when
  // the product fails.
  opener->openInAppStoreFallbackURLString("42", NSURL::URLWithString("myapp://fallback"));
  ASSERT_TRUE(runMainLoopUntil([&] { return !opened.empty(); }, kOpenerDeadlineSeconds));
  EXPECT_FALSE(root->presentedViewController());
  // The fallback leaves by the same road as an ordinary opening: the same three slot events in the
  // same order, then "left".
  EXPECT_EQ(outcome(), "pingClickURLs;adWillLeaveApplication;willLeaveAppDueToClick; |left; |myapp://fallback;");
}

TEST_F(OpenerStoreSheetTest, PrefetchedSheetsAreSharedShownAtOnceAndHandedBackWhenTheOpenerGoes) {
  configureStore(server.url("/product"));
  auto first = opener->fetchInAppStoreForProductID("7");
  ASSERT_TRUE(first);
  // Asking again for the same product returns the sheet already prefetched, while another product
  // gets one of its own.
  EXPECT_EQ(opener->fetchInAppStoreForProductID("7"), first);
  auto second = opener->fetchInAppStoreForProductID("8");
  EXPECT_NE(second, first);
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requests().size() >= 2; }, kOpenerDeadlineSeconds));

  // Without waiting the prefetched sheet shows at once, with no pings.
  opener->openInAppStoreWithProductIDFallbackURLStringShouldWaitForFetch("7", nullptr, false);
  EXPECT_EQ(root->presentedViewController(), first);
  EXPECT_EQ(first->delegate(), opener);
  EXPECT_EQ(outcome(), " | |");
  finishAllAnimations();
  // The sheet is taken down through the root, so the opener's own finish callback plays no part in
  // what it hands back later.
  root->dismissViewControllerAnimated(false);
  finishAllAnimations();

  // The application record keeps what the opener handed back (one sheet:
  // the last handed back) for the next opener, which does not hand it back
  // again.
  std::weak_ptr<ORVOpener> gone = opener;
  // This was the last owner: if the web view, a sheet or a queued block still kept the opener
  // alive, the check below would fail. Handing back happens as the opener goes, so the next one is
  // made only afterwards.
  opener.reset();
  ASSERT_TRUE(gone.expired());
  auto next = ORVOpener::init();
  // Products 7 and 8 were both prefetched, but the record holds one sheet, and 8 is the one that
  // stayed.
  EXPECT_EQ(next->fetchInAppStoreForProductID("8"), second);
  EXPECT_TRUE(next->cachedStoreProductViewController().empty()) << "a kept sheet stays the application's";
  auto again = next->fetchInAppStoreForProductID("7");
  // Product 7 has to be prefetched anew, and that sheet does enter the new opener's cache. The
  // test still holds the first sheet, so the two cannot share an address by chance.
  EXPECT_NE(again, first) << "the record keeps one sheet";
  EXPECT_EQ(next->cachedStoreProductViewController().size(), 1u);
}

// The SDK-core page of the shared controller, loaded from the loopback ad
// server, hears what the protection blocked.
class OpenerProtectionTest : public OpenerTest {
 protected:
  static AdServer& adServer() {
    // Started on first use and shared by the tests of this fixture, it runs until the program
    // ends.
    static TrustedAdServer server;
    return server.server;
  }
  void SetUp() override {
    OpenerTest::SetUp();
    // The server has to be up before the controller is asked for a URL below, which makes it load
    // its page.
    adServer();
    auto client = std::make_shared<RecordingSDKCoreClient>();
    auto controller = ORVSDKCoreController::sharedInstance();
    controller->buildAdURL(client);
    // The client's answer marks the page as ready. If it never comes, the failure ends SetUp and
    // the test body does not run.
    ASSERT_TRUE(runMainLoopUntil([&] { return client->answered(); }, kOpenerDeadlineSeconds));
    page = controller->activeSDKCoreWebView()->webView();
    // The controller and its page are shared between tests, so messages received earlier are
    // cleared first.
    page->stringByEvaluatingJavaScriptFromString("window.ORMA_receivedMessages = [];");
    opener->setAutoClickProtected(true);
  }
  // Each "navigationBlocked" the page received: its debug dialog and its
  // navigation URL, "-" for an absent one.
  std::vector<std::string> blockedMessages() {
    drainMainQueues();  // the page hears after the current event
    const std::string list = page->stringByEvaluatingJavaScriptFromString(
        "window.ORMA_receivedMessages.filter(function (m) { return m.name === 'navigationBlocked'; })"
        ".map(function (m) { var p = typeof m.payload === 'string' ? JSON.parse(m.payload) : (m.payload || {});"
        "  return ('debugDialog' in p ? p.debugDialog : '-') + '|' + ('navigationURL' in p ? p.navigationURL : '-'); })"
        ".join('\\n')");
    std::vector<std::string> lines;
    std::size_t start = 0;
    // An empty list must give no lines, not one empty line. Otherwise each piece up to a newline
    // becomes a line, and the rest after the last newline ends the loop.
    while (!list.empty() && start <= list.size()) {
      auto end = list.find('\n', start);
      lines.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  }
  std::shared_ptr<ORVWebView> page;
};

TEST_F(OpenerProtectionTest, AnUntouchedViewOpensNothingAndThePageHearsWhatWasBlocked) {
  struct Case {
    const char* name;
    std::optional<std::string> navigationURL, debugDialog;
    NSURLPtr url;
    std::string heard;
  };
  const Case cases[] = {
      {"nothing set", std::nullopt, std::nullopt, NSURL::URLWithString("myapp://a"), "-|-"},
      {"navigation URL", "https://ad.test/next", std::nullopt, NSURL::URLWithString("myapp://a"), "-|https://ad.test/next"},
      {"both", "https://ad.test/next", "ad 7", NSURL::URLWithString("myapp://a"), "ad 7|https://ad.test/next"},
      {"no URL to open", std::nullopt, std::nullopt, nullptr, "-|-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, because exactly one message is expected.
    page->stringByEvaluatingJavaScriptFromString("window.ORMA_receivedMessages = [];");
    opener->setNavigationURL(c.navigationURL);
    webView->setAdDebugDialog(c.debugDialog);
    opener->openApp(c.url);
    EXPECT_EQ(blockedMessages(), std::vector<std::string>{c.heard});
  }
  EXPECT_EQ(outcome(), " | |");
  EXPECT_FALSE(opener->didOpenAnotherApplication());

  // Once touched the same call leaves, and the page hears nothing more.
  page->stringByEvaluatingJavaScriptFromString("window.ORMA_receivedMessages = [];");
  // The protection stays on; the touch alone lets the call through.
  webView->setTouched(true);
  opener->openApp(NSURL::URLWithString("myapp://a"));
  EXPECT_EQ(outcome(), "pingClickURLs;adWillLeaveApplication;willLeaveAppDueToClick; |left; |myapp://a;");
  EXPECT_TRUE(blockedMessages().empty());
}

TEST_F(OpenerProtectionTest, EveryActionAsksTheGate) {
  // With mail and texts enabled, only the gate can be what stops the two composers.
  defaults()->setBool(true, "QuorlinCanSendMail");
  defaults()->setBool(true, "QuorlinCanSendText");
  opener->setNavigationURL(std::nullopt);
  opener->openEmailComposer(NSURL::URLWithString("mailto:ann@example.org"));
  opener->openSmsComposer(NSURL::URLWithString("sms:5550100"));
  opener->openInAppStoreWithProductIDFallbackURLStringShouldWaitForFetch("1", NSURL::URLWithString("myapp://f"), false);
  opener->openInAppPurchaseQuantityReportingURLStringFormats("gem", 1, {});
  opener->openBrowserToURLSupportedOrientations(NSURL::URLWithString("https://landing.test/"), 1);
  opener->expandToWebAppWithSupportedOrientationsUsingCustomClose(1, false);
  opener->openPublisherToolbarWithAdContent("unit", "<p>ad</p>");
  // Seven calls give seven messages. That includes the browser and the expansion, which have no
  // screens to show here, so the gate is asked before screens are looked for.
  EXPECT_EQ(blockedMessages().size(), 7u);
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_EQ(outcome(), " | |");
}

TEST_F(OpenerTest, AnInAppPurchaseGoesToTheSlot) {
  opener->openInAppPurchaseQuantityReportingURLStringFormats("gem.pack", 3, {"https://r.test/@status@"});
  // The slot gets the purchase before the ping, and the delegate hears "inApp" because the user
  // stays in the application. The reporting template is passed on with "@status@" still in place.
  EXPECT_EQ(outcome(), "didReceiveInAppPurchase gem.pack x3;pingClickURLs; |inApp; |");
  EXPECT_EQ(slot->purchaseReportingURLStringFormats, std::vector<std::string>{"https://r.test/@status@"});
}

}  // namespace
