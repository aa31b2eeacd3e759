/*
 * Puts the in-app browser on a real window and loads a page from a local web server, to check the
 * request it sends, its toolbar and its layout. Tests create a browser, present it over the
 * fixture's root controller and close it again, with animations run to their end at both steps.
 * Loading goes on in the main context, so tests spin it until the server's request log or the web
 * view shows the awaited state.
 */
#include <gtest/gtest.h>

#include "ads/screens/ORVBrowserViewController.h"
#include "platform/foundation/MainContextSpin.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "tests/ads/RecordingSlot.h"
#include "tests/support/servers/WebTestServer.h"
#include "tests/support/ui/ViewAnimations.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

class BrowserScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    server.serve("/landing", "text/html", "<html><body>landing</body></html>");
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  // The status bar orientation belongs to the whole application, so a test that turns it must not
  // pass it on. Animations end here while the window and its controllers still exist.
  void TearDown() override {
    UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationPortrait);
    finishAllAnimations();
  }

  // Finishing the animation means the browser has fully appeared before the test goes on; the
  // transition would otherwise still be running.
  void present(const std::shared_ptr<ORVBrowserViewController>& browser) {
    browser->presentFromViewController(root);
    finishAllAnimations();
  }
  void close(const std::shared_ptr<ORVBrowserViewController>& browser) {
    browser->relinquishScreen();
    finishAllAnimations();
  }
  // Builds a new list from the server's log, leaving out requests for other paths. The log grows
  // over the whole test, so callers compare its length with an earlier one.
  std::vector<WebTestServer::Request> landingRequests() const {
    std::vector<WebTestServer::Request> found;
    for (const auto& request : server.requests()) {
      if (request.path == "/landing") found.push_back(request);
    }
    return found;
  }

  WebTestServer server;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
};

TEST_F(BrowserScreen, TheLandingPageLearnsOnlyTheReferringHost) {
  struct {
    const char* referrer;
    const char* header;  // nullptr: no header
  } cases[] = {{"https://ads.example.test/creative/page.html?click=1#top", "ads.example.test"}, {nullptr, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.referrer ? c.referrer : "none");
    auto before = landingRequests().size();
    auto browser = ORVBrowserViewController::init();
    browser->loadReferringURL(NSURL::URLWithString(server.url("/landing")),
                              c.referrer ? NSURL::URLWithString(c.referrer) : nullptr);
    // Before it is presented the browser has no web view, so it must keep the URL and start
    // loading when it is shown.
    EXPECT_FALSE(browser->webView());
    present(browser);
    ASSERT_TRUE(spinMainContextUntilInTime([&] { return landingRequests().size() > before; }));
    // A copy is needed, as the list it comes from is a temporary.
    auto headers = landingRequests().back().headers;
    if (c.header) {
      EXPECT_EQ(headers["referer"], c.header);
    } else {
      // Counting tells a missing header from an empty one; looking it up with brackets would
      // insert an empty entry.
      EXPECT_EQ(headers.count("referer"), 0u);
    }
    spinMainContextUntilInTime([&] { return !browser->webView()->isLoading(); });
    close(browser);
    // Presenting and closing must not fetch the page a second time.
    EXPECT_EQ(landingRequests().size(), before + 1);
  }
}

TEST_F(BrowserScreen, TheToolbarFollowsTheLoad) {
  auto browser = ORVBrowserViewController::init();
  // Loading nothing and then presenting gives a browser that is on screen with its web view ready,
  // so the next load begins at once and the toolbar can be seen in its loading state.
  browser->load(nullptr);
  present(browser);
  browser->load(NSURL::URLWithString(server.url("/landing")));
  browser->refreshToolbar();
  auto items = browser->toolbar()->items();
  // Five controls at the even places with four spaces between them. Place 4 is shared: the spinner
  // stands there during a load and the reload button afterwards.
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[4], browser->spinnerContainingButton());
  EXPECT_FALSE(browser->safariButton()->isEnabled());
  EXPECT_TRUE(browser->spinner()->isAnimating());

  ASSERT_TRUE(spinMainContextUntilInTime([&] { return !browser->webView()->isLoading(); }));
  browser->refreshToolbar();
  items = browser->toolbar()->items();
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[0], browser->backButton());
  EXPECT_EQ(items[2], browser->forwardButton());
  EXPECT_EQ(items[4], browser->reloadButton());
  EXPECT_EQ(items[6], browser->safariButton());
  EXPECT_EQ(items[8], browser->doneButton());
  for (std::size_t i : {1, 3, 5, 7}) EXPECT_TRUE(items[i]->isSpace());
  EXPECT_TRUE(browser->safariButton()->isEnabled());
  // The first page has nothing before or after it in the history.
  EXPECT_FALSE(browser->backButton()->isEnabled());
  EXPECT_FALSE(browser->forwardButton()->isEnabled());
  EXPECT_FALSE(browser->spinner()->isAnimating());

  browser->doneButton()->performAction();
  finishAllAnimations();
  EXPECT_FALSE(root->presentedViewController());
}

// Each toolbar control is named for assistive technology, and the views the
// toolbar shows for its buttons carry those names.
TEST_F(BrowserScreen, TheToolbarButtonsAreNamed) {
  auto browser = ORVBrowserViewController::init();
  present(browser);
  // The toolbar makes the views for its items when it is laid out, so this must come before they
  // are asked for.
  browser->toolbar()->layoutIfNeeded();
  struct {
    std::shared_ptr<UIBarButtonItem> item;
    const char* label;
    bool shownAsButton;  // the spinner shows as itself, and only while loading
  } cases[] = {{browser->backButton(), "Back", true},
               {browser->forwardButton(), "Forward", true},
               {browser->spinnerContainingButton(), "Spinner", false},
               {browser->reloadButton(), "Reload", true},
               {browser->safariButton(), "View in Safari", true},
               {browser->doneButton(), "Done", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(c.item);
    EXPECT_TRUE(c.item->isAccessibilityElement());
    EXPECT_EQ(c.item->accessibilityLabel(), c.label);
    if (!c.shownAsButton) continue;
    auto view = browser->toolbar()->viewForItem(c.item.get());
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isAccessibilityElement());
    EXPECT_EQ(view->accessibilityLabel(), c.label);
  }
  close(browser);
}

// The toolbar is 44 points high in portrait and 30 in landscape, and the web view must give up
// just that space.
TEST_F(BrowserScreen, TheWebViewEndsWhereTheToolbarBegins) {
  struct {
    UIInterfaceOrientation orientation;
    CGFloat height;
  } cases[] = {{UIInterfaceOrientationPortrait, 44}, {UIInterfaceOrientationLandscapeLeft, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    // The orientation is set before the browser is created, so that its first layout already uses
    // it.
    UIApplication::sharedApplication()->setStatusBarOrientation(c.orientation);
    auto browser = ORVBrowserViewController::init();
    present(browser);
    CGRect view = browser->view()->bounds();
    CGRect web = browser->webView()->frame();
    CGRect toolbar = browser->toolbar()->frame();
    EXPECT_EQ(toolbar.size.height, c.height);
    EXPECT_EQ(web.origin.y + web.size.height, toolbar.origin.y);
    // The toolbar reaches one point below the view. In a view 480 points high, a 44 point toolbar
    // starts at 437 and ends at 481, and the web view ends at 437.
    EXPECT_EQ(toolbar.origin.y + toolbar.size.height, view.size.height + 1);
    close(browser);
  }
}

}  // namespace
