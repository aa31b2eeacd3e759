// The opener's screen actions with the real screens: the factory the first
// ad slot installs is installed here by hand, as this program has no slot.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/foundation/ORVServerHosts.h"
#include "ads/screens/ORVAdScreens.h"
#include "ads/screens/ORVBrowserViewController.h"
#include "ads/screens/ORVPublisherToolbarController.h"
#include "ads/screens/ORVWebAppViewController.h"
#include "ads/web/ORVOpener.h"
#include "ads/web/ORVOpenerOMSGHandler.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "tests/ads/RecordingSlot.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/servers/WebTestServer.h"
#include "tests/support/ui/ViewAnimations.h"
#include "tools/adserver/AdServer.h"

namespace {

// Longest wait for a page to load or a screen to come up; the waits end as soon as their condition
// holds.
constexpr double kOpenerDeadlineSeconds = 30;

// Counts how often the opener reports an ad screen opened inside the application and how often it
// reports leaving it, so tests can tell the two kinds of click apart.
class RecordingOpenerDelegate : public ORVOpenerDelegate {
 public:
  void didOpenInApplication() override { ++inApp; }
  void didLeaveApplication() override { ++left; }
  int inApp = 0;
  int left = 0;
};

// Sets up a banner ad on an application screen: the root controller's view holds the banner, which
// holds the web view, and the opener is given the slot, web view, controller and delegate. Tests
// act as the ad by sending command URLs, then look at what the root controller presents.
class OpenerScreens : public testing::Test {
 protected:
  void SetUp() override {
    ORVAdScreens::install();
    server.serve("/landing", "text/html", "<html><body>landing</body></html>");
    server.serve("/app", "text/html", "<html><body>web app</body></html>");
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // The banner's web view, in its place on the application's screen.
    banner = std::make_shared<UIView>(CGRectMake(0, 400, 320, 50));
    root->view()->addSubview(banner);
    webView = ORVWebView::initWithFrame(CGRectMake(0, 0, 320, 50));
    banner->addSubview(webView);
    webView->setViewController(root);
    opener->setSlot(slot);
    opener->setWebView(webView);
    opener->setViewController(root);
    opener->setDelegate(delegate);
  }
  // Transitions end before the window goes, and the defaults that some tests set are reset so that
  // they do not reach the next one.
  void TearDown() override {
    finishAllAnimations();
    NSUserDefaults::resetStandardUserDefaults();
  }
  // Takes the path of a link tapped in the ad: the handler parses the URL and calls the opener.
  // The animations then run out, so a screen that was opened is fully up on return.
  void send(const std::string& url) {
    handler->handleRequestWebView(NSURLRequest::requestWithURL(NSURL::URLWithString(url)), webView);
    finishAllAnimations();
  }
  std::string escaped(const std::string& path) {
    std::string out;
    for (char c : server.url(path)) {
      if (c == ':' || c == '/') {
        out += c == ':' ? "%3A" : "%2F";
      } else {
        out += c;
      }
    }
    return out;
  }
  std::vector<WebTestServer::Request> requestsTo(const std::string& path) const {
    std::vector<WebTestServer::Request> found;
    for (const auto& request : server.requests()) {
      if (request.path == path) found.push_back(request);
    }
    return found;
  }
  // Gives null both when nothing is presented and when the presented screen is of another type.
  template <class Screen>
  std::shared_ptr<Screen> shown() const {
    return std::dynamic_pointer_cast<Screen>(root->presentedViewController());
  }
  // Checks that the root controller is free again, since a screen left up would make the next open
  // do nothing.
  void close(const std::shared_ptr<ORVViewController>& screen) {
    screen->relinquishScreen();
    finishAllAnimations();
    ASSERT_FALSE(root->presentedViewController());
  }

  // Declared first, so the temporary home is there before the other members are made and goes
  // after them.
  TemporaryHome home;
  WebTestServer server;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
  std::shared_ptr<UIView> banner;
  std::shared_ptr<ORVWebView> webView;
  std::shared_ptr<RecordingSlot> slot = std::make_shared<RecordingSlot>();
  std::shared_ptr<RecordingOpenerDelegate> delegate = std::make_shared<RecordingOpenerDelegate>();
  std::shared_ptr<ORVOpener> opener = ORVOpener::init();
  // Must stay below the opener, as members are initialised in order of declaration and this one
  // takes the opener as its argument.
  std::shared_ptr<ORVOpenerOMSGHandler> handler = ORVOpenerOMSGHandler::initWithOpener(opener);
};

// Both actions lead to the same browser screen. Each open counts one click with the slot and one
// in-app event with the delegate, so four cases give 4 and 4.
TEST_F(OpenerScreens, BrowserAndVideoShowTheLandingPageInTheInAppBrowser) {
  opener->setReferringURL(NSURL::URLWithString("https://ads.example.test/creative?id=3"));
  struct Case {
    const char* action;
    const char* orientation;
    long supported;
  };
  // The o parameter picks the orientations: "l" gives 3, "p" gives 2, and an unknown value such as
  // "x" gives 1, the same as leaving it out.
  const Case cases[] = {{"browser", "", 1}, {"video", "&o=l", 3}, {"browser", "&o=p", 2}, {"video", "&o=x", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + c.orientation);
    // All cases load the same page and the log is not emptied, so a new request shows as growth
    // over this number.
    const auto before = requestsTo("/landing").size();
    send(std::string("omsg://h/open?a=") + c.action + c.orientation + "&u=" + escaped("/landing"));
    auto browser = shown<ORVBrowserViewController>();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->supportedOrientations(), c.supported);
    EXPECT_EQ(browser->slot(), slot);
    ASSERT_TRUE(runMainLoopUntil([&] { return requestsTo("/landing").size() > before; }, kOpenerDeadlineSeconds));
    EXPECT_EQ(requestsTo("/landing").back().headers["referer"], "ads.example.test");
    close(browser);
  }
  EXPECT_EQ(slot->count("pingClickURLs"), 4);
  EXPECT_EQ(delegate->inApp, 4);
  send("omsg://h/open?a=browser");
  EXPECT_FALSE(root->presentedViewController()) << "no URL, no browser";
}

// Given both a URL and HTML, the URL wins and the HTML is ignored; given neither, no screen opens
// and no event is counted, which leaves the delegate at 2.
TEST_F(OpenerScreens, AWebAppLoadsItsURLOrElseItsHTML) {
  send("omsg://h/open?a=webapp&custom_close=1&o=p&u=" + escaped("/app") + "&html=%3Cp%3Eignored%3C%2Fp%3E");
  auto screen = shown<ORVWebAppViewController>();
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->isExpandable());
  // A web app gets a web view of its own, so the banner's stays where it is.
  EXPECT_NE(screen->webView(), webView);
  EXPECT_TRUE(screen->useCustomClose());
  EXPECT_EQ(screen->supportedOrientations(), 2);
  EXPECT_EQ(screen->slot(), slot);
  // A web view that has not begun to load is not loading either, so the request must have reached
  // the server as well.
  ASSERT_TRUE(runMainLoopUntil([&] { return !screen->webView()->isLoading() && !requestsTo("/app").empty(); },
                               kOpenerDeadlineSeconds));
  EXPECT_EQ(screen->webView()->stringByEvaluatingJavaScriptFromString("document.body.textContent"), "web app");
  close(screen);

  send("omsg://h/open?a=webapp&html=%3Cp%3Einline%3C%2Fp%3E");
  screen = shown<ORVWebAppViewController>();
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->useCustomClose());
  EXPECT_EQ(screen->supportedOrientations(), 1);
  // Inline HTML causes no request to wait for, so the text of the page itself is polled.
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return screen->webView()->stringByEvaluatingJavaScriptFromString("document.body.textContent") == "inline"; },
      kOpenerDeadlineSeconds));
  close(screen);

  send("omsg://h/open?a=webapp");
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_EQ(delegate->inApp, 2);
}

// Expanding moves the banner's own web view onto the new screen and creates no second one. Closing
// must therefore undo the move: superview, frame, view controller and delegate are all checked.
TEST_F(OpenerScreens, AnExpandedAdGoesFullScreenAndBackToItsPlaceOnClose) {
  // Remembered because the web view must have this delegate again after the close.
  auto previousDelegate = webView->delegate();
  send("omsg://h/open?a=expand&o=l");
  auto screen = shown<ORVWebAppViewController>();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(screen->isExpandable());
  EXPECT_EQ(screen->webView(), webView);
  EXPECT_EQ(webView->superview(), screen->view().get());
  EXPECT_EQ(webView->frame(), screen->view()->bounds());
  EXPECT_EQ(screen->supportedOrientations(), 3);
  EXPECT_EQ(delegate->inApp, 1);

  close(screen);
  EXPECT_EQ(webView->superview(), banner.get());
  EXPECT_EQ(webView->frame(), CGRectMake(0, 0, 320, 50));
  EXPECT_EQ(webView->viewController(), root);
  EXPECT_EQ(webView->delegate(), previousDelegate);
}

// When the opener's controller is itself an ad screen, the ad already has the full screen. The
// expand request then changes nothing and counts neither a click nor an in-app event.
TEST_F(OpenerScreens, AnAdOnAFullScreenAdScreenDoesNotExpandFurther) {
  auto interstitial = ORVWebAppViewController::init();
  interstitial->presentFromViewController(root);
  finishAllAnimations();
  opener->setViewController(interstitial);
  send("omsg://h/open?a=expand");
  EXPECT_FALSE(interstitial->presentedViewController());
  EXPECT_EQ(webView->superview(), banner.get());
  EXPECT_EQ(delegate->inApp, 0);
  EXPECT_EQ(slot->count("pingClickURLs"), 0);
  close(interstitial);
}

// The composer is asked for while its presenter is not yet on screen. The opener has to hold the
// request, present once the screen has appeared, and count the click at that moment.
TEST_F(OpenerScreens, AComposerWaitsUntilTheAdScreenHasAppeared) {
  NSUserDefaults::standardUserDefaults()->setBool(true, "QuorlinCanSendMail");
  auto screen = ORVWebAppViewController::init();
  opener->setViewController(screen);
  opener->openEmailComposer(NSURL::URLWithString("mailto:ann@example.org"));
  // Long enough for a composer that did not wait to show up; the click must not have been counted
  // by then either.
  runMainLoopFor(0.6);
  EXPECT_FALSE(screen->presentedViewController()) << "the screen has not appeared yet";
  EXPECT_EQ(delegate->left, 0) << "the click counts once the composer is shown";

  screen->presentFromViewController(root);
  finishAllAnimations();
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return std::dynamic_pointer_cast<MFMailComposeViewController>(screen->presentedViewController()) != nullptr; },
      kOpenerDeadlineSeconds));
  EXPECT_EQ(delegate->left, 1);
  EXPECT_EQ(slot->count("pingClickURLs"), 1);
  // The screen's own shown state is not checked here: it ends as soon as the
  // composer's entrance has covered it, however fast that went.
  screen->dismissViewControllerAnimated(false);
  finishAllAnimations();
  close(screen);
}

// While a screen is over the application's screen, or still on its way up,
// an ad that asks for another builds nothing, loads nothing and counts no
// click; the screen it asked for first stays the one shown.
TEST_F(OpenerScreens, WhileAScreenIsUpTheNextOpenBuildsNothing) {
  NSUserDefaults::standardUserDefaults()->setBool(true, "QuorlinCanSendMail");
  send("omsg://h/open?a=browser&u=" + escaped("/landing"));
  auto browser = shown<ORVBrowserViewController>();
  ASSERT_TRUE(browser);
  ASSERT_TRUE(runMainLoopUntil([&] { return !requestsTo("/landing").empty(); }, kOpenerDeadlineSeconds));
  // Calls the handler directly, without finishing animations between attempts as send would, so
  // the opens follow one another at once.
  for (int attempt = 0; attempt < 50; ++attempt) {
    handler->handleRequestWebView(
        NSURLRequest::requestWithURL(NSURL::URLWithString("omsg://h/open?a=browser&u=" + escaped("/second"))), webView);
  }
  // Each kind of screen is tried in turn: web app by URL and by HTML, expanded ad, mail composer
  // and store page. All must be refused while the browser is up.
  send("omsg://h/open?a=webapp&u=" + escaped("/app"));
  send("omsg://h/open?a=webapp&html=%3Cp%3Ex%3C%2Fp%3E");
  send("omsg://h/open?a=expand");
  opener->openEmailComposer(NSURL::URLWithString("mailto:ann@example.org"));
  opener->openInAppStoreFallbackURLString("1", nullptr);
  finishAllAnimations();
  EXPECT_EQ(root->presentedViewController(), browser);
  EXPECT_FALSE(browser->presentedViewController());
  EXPECT_EQ(webView->superview(), banner.get()) << "the ad did not expand";
  // A page loaded behind the scenes would need time to reach the server, so the logs are read
  // after a pause.
  runMainLoopFor(0.5);
  EXPECT_TRUE(requestsTo("/second").empty()) << "no page of a refused screen loads";
  EXPECT_TRUE(requestsTo("/app").empty());
  // The one click and the one in-app event are those of the browser opened at the start.
  EXPECT_EQ(slot->count("pingClickURLs"), 1);
  EXPECT_EQ(delegate->inApp, 1);
  EXPECT_EQ(delegate->left, 0);
  close(browser);
}

// The purchase is handed to the slot with its product and quantity, and the ad screen is
// dismissed, so the application's own screen is free again.
TEST_F(OpenerScreens, AnInAppPurchaseTakesDownTheAdScreenThatOfferedIt) {
  auto screen = ORVWebAppViewController::init();
  screen->presentFromViewController(root);
  finishAllAnimations();
  ASSERT_EQ(root->presentedViewController(), screen);
  opener->setViewController(screen);
  send("omsg://h/open?a=in_app_purchase&product_id=gem&quantity=2");
  EXPECT_EQ(slot->count("didReceiveInAppPurchase gem x2"), 1);
  EXPECT_FALSE(root->presentedViewController());
}

// The toolbar is the publisher's, not a click: it replaces what the
// presenter shows and counts nothing.
TEST_F(OpenerScreens, ThePublisherToolbarTakesThePlaceOfTheShownScreen) {
  // Stands in for the host of the ad script. Its address and certificate are set before the
  // toolbar opens, so that requests to that host reach this server and its certificate is
  // accepted.
  AdServer scriptHost;
  ORVServerHosts::setAdScriptHost(scriptHost.host());
  ORVServerHosts::setTrustedCertificatePEM(scriptHost.certificatePEM());
  struct Case {
    const char* name;
    bool screenShown;
    // Without a value the toolbar uses the slot's ad unit, "unit"; a given value such as
    // "page-unit" takes its place.
    std::optional<std::string> adUnitID;
    const char* expectedAdUnitID;
  } cases[] = {{"nothing shown, the slot's ad unit", false, std::nullopt, "unit"},
               {"a browser shown, the given ad unit", true, "page-unit", "page-unit"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.screenShown) {
      // Unlike the ad's own actions, which do nothing while a screen is up, the toolbar must
      // replace this browser.
      auto browser = ORVBrowserViewController::init();
      browser->presentFromViewController(root);
      finishAllAnimations();
      ASSERT_EQ(root->presentedViewController(), browser);
    }
    // The slot's events are not cleared between the cases, so the toolbar is shown to add none by
    // comparing counts.
    const auto slotEvents = slot->events.size();
    opener->openPublisherToolbarWithAdContent(c.adUnitID, "<p>ad</p>");
    finishAllAnimations();
    auto toolbar = shown<ORVPublisherToolbarController>();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->adUnitID(), c.expectedAdUnitID);
    EXPECT_EQ(toolbar->adContent(), "<p>ad</p>");
    // The toolbar takes the ad unit from the slot but is not tied to the slot itself.
    EXPECT_EQ(toolbar->slot(), nullptr);
    EXPECT_EQ(slot->events.size(), slotEvents) << "no click pings";
    EXPECT_EQ(delegate->inApp + delegate->left, 0);
    close(toolbar);
  }
  ORVServerHosts::resetToEnvironment();
}

}  // namespace
