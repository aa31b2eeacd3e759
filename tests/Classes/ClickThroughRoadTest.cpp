// What a click on a banner shows, with the real application, its real banner
// and the loopback ad server: the in-app browser over the application with
// the landing page, the mail and message composers, the store sheet with
// its fallback, and the ad expanded over the whole screen and back. The
// creative (fixture "click-actions") has a button or link for each, which
// the test taps through the window as a user's finger would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ads/screens/ORVBrowserViewController.h"
#include "ads/screens/ORVWebAppViewController.h"
#include "ads/slot/ORVSlot.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/MFMailComposeViewController.h"
#include "platform/services/MFMessageComposeViewController.h"
#include "platform/web/SKStoreProductViewController.h"
#include "tests/Classes/BannerAdRoadFixture.h"
#include "tests/support/servers/WebTestServer.h"
#include "tests/support/web/PageElementTaps.h"
#include "tests/support/ui/AccessibleElements.h"
#include "tests/support/ui/URLOpening.h"

namespace {


class ClickThroughRoad : public BannerAdRoad {
 protected:
  void SetUp() override {
    BannerAdRoad::SetUp();
    adServer.setAdResponse(AdServer::htmlAd("click-actions.html"));
    setOpenableURLSchemes({"http", "https", "mailto", "sms", "myapp"});
    setURLOpener([this](const NSURLPtr& url) {
      leftFor.push_back(url ? url->absoluteString() : "");
      return true;
    });
  }
  void TearDown() override {
    setURLOpener(nullptr);
    setOpenableURLSchemes({"http", "https"});
    for (const char* key : {"QuorlinCanSendMail", "QuorlinCanSendText", "QuorlinStoreProductPageURL"}) {
      NSUserDefaults::standardUserDefaults()->removeObjectForKey(key);
    }
    BannerAdRoad::TearDown();
  }

  // Opens the first article and waits for its banner's ad.
  void showBanner() {
    openArticleWithAd();
    webView = detail->adBanner()->webView();
  }
  // The same, and the banner has then been touched.
  void showTouchedBanner() {
    showBanner();
    if (HasFatalFailure()) return;
    runMainLoopFor(0.3);  // a touch within 0.15 s of the load is no click
    // On the ad's badge, which opens nothing.
    window->tap(webView->convertPointToView(CGPointMake(285, 25), nullptr));
    ASSERT_TRUE(webView->touched());
    settle();
  }
  // Taps the creative's button or link of that id.
  void tapCreative(const std::string& elementId) {
    ASSERT_TRUE(tapPageElement(*window, *webView, elementId)) << elementId;
  }
  template <class Screen>
  std::shared_ptr<Screen> waitForShown() {
    std::shared_ptr<Screen> screen;
    runMainLoopUntil([&] { return (screen = std::dynamic_pointer_cast<Screen>(shownOverTheApp())) != nullptr; },
                     kRoadTimeout);
    settle();
    return screen;
  }
  void tapLabelled(const UIViewPtr& root, const std::string& label) {
    auto element = accessibleElement(root, label);
    ASSERT_TRUE(element) << label;
    tapElement(*window, *element);
    settle();
  }
  std::size_t requestsTo(const char* path) const { return adServer.requestsTo(path).size(); }

  TemporaryResources resources{shippedResourcesPath()};
  std::shared_ptr<ORVWebView> webView;
  std::vector<std::string> leftFor;
};

TEST_F(ClickThroughRoad, TheInAppBrowserShowsTheLandingPageAndItsToolbarWorks) {
  showTouchedBanner();
  // The ad's own link is the ordinary click-through: it leaves, and makes
  // the ad's page the referring page of what the ad opens next.
  ASSERT_TRUE(tapPageElement(*window, *webView, "ad"));
  ASSERT_TRUE(runMainLoopUntil([&] { return !leftFor.empty(); }, kRoadTimeout));
  EXPECT_NE(leftFor.front().find("/aclk?ad="), std::string::npos);

  const std::size_t landingsBefore = requestsTo(AdServer::kLandingPath);
  tapCreative("browser");
  auto browser = waitForShown<ORVBrowserViewController>();
  ASSERT_TRUE(browser) << "the in-app browser is shown over the app";
  ASSERT_TRUE(runMainLoopUntil([&] { return requestsTo(AdServer::kLandingPath) > landingsBefore; }, kRoadTimeout));
  const auto landing = adServer.requestsTo(AdServer::kLandingPath).back();
  EXPECT_EQ(landing.headers.count("referer") ? landing.headers.at("referer") : "(none)", "127.0.0.1")
      << "the landing page learns the ad page's host only";
  ASSERT_TRUE(runMainLoopUntil([&] { return !browser->webView()->isLoading(); }, kRoadTimeout));
  settle();
  EXPECT_EQ(browser->webView()->stringByEvaluatingJavaScriptFromString("document.title"), "Landing page");
  EXPECT_TRUE(browser->view()->window()) << "in the window";
  EXPECT_EQ(leftFor.size(), 1u) << "the browser keeps the user in the app";

  const auto shot = std::filesystem::current_path() / "click-through-in-app-browser.png";
  ASSERT_TRUE(window->writePNG(shot.string()));
  EXPECT_GT(std::filesystem::file_size(shot), 0u);

  // A link of the page leads to a second page, then Back, Forward and Reload.
  ASSERT_TRUE(tapPageElement(*window, *browser->webView(), "next"));
  ASSERT_TRUE(runMainLoopUntil([&] { return browser->webView()->canGoBack() && !browser->webView()->isLoading(); },
                               kRoadTimeout));
  settle();
  EXPECT_TRUE(browser->backButton()->isEnabled());
  tapLabelled(browser->view(), "Back");
  ASSERT_TRUE(runMainLoopUntil([&] { return browser->webView()->canGoForward() && !browser->webView()->isLoading(); },
                               kRoadTimeout));
  settle();
  EXPECT_TRUE(browser->forwardButton()->isEnabled());
  tapLabelled(browser->view(), "Forward");
  ASSERT_TRUE(runMainLoopUntil([&] { return !browser->webView()->canGoForward() && !browser->webView()->isLoading(); },
                               kRoadTimeout));
  settle();
  const std::size_t beforeReload = requestsTo(AdServer::kLandingPath);
  tapLabelled(browser->view(), "Reload");
  ASSERT_TRUE(runMainLoopUntil([&] { return requestsTo(AdServer::kLandingPath) > beforeReload; }, kRoadTimeout));
  EXPECT_EQ(adServer.requestsTo(AdServer::kLandingPath).back().target, "/landing?page=2");
  ASSERT_TRUE(runMainLoopUntil([&] { return !browser->webView()->isLoading(); }, kRoadTimeout));
  settle();

  // Done takes the browser away: the article is back.
  tapLabelled(browser->view(), "Done");
  EXPECT_FALSE(shownOverTheApp());
  EXPECT_EQ(navigation->topViewController(), detail);
  EXPECT_FALSE(browser->view()->window());
}

// "View in Safari" hands the page shown to the desktop's browser and writes
// down in the ad's statistics that the user went there.
TEST_F(ClickThroughRoad, ViewInSafariLeavesForThePageShownAndIsRecorded) {
  showTouchedBanner();
  tapCreative("browser");
  auto browser = waitForShown<ORVBrowserViewController>();
  ASSERT_TRUE(browser);
  ASSERT_TRUE(runMainLoopUntil([&] { return !browser->webView()->isLoading(); }, kRoadTimeout));
  settle();
  auto ad = detail->adBanner()->slot()->ad();
  ASSERT_TRUE(ad);
  EXPECT_FALSE(ad->statistics()->objectForKey("pcbo"));
  const std::string shown = browser->webView()->request()->URL()->absoluteString();
  EXPECT_NE(shown.find(AdServer::kLandingPath), std::string::npos) << shown;

  tapLabelled(browser->view(), "View in Safari");
  ASSERT_TRUE(runMainLoopUntil([&] { return !leftFor.empty(); }, kRoadTimeout));
  EXPECT_EQ(leftFor, std::vector<std::string>{shown});
  auto recorded = std::dynamic_pointer_cast<NSNumber>(ad->statistics()->objectForKey("pcbo"));
  ASSERT_TRUE(recorded);
  EXPECT_TRUE(recorded->boolValue());
  tapLabelled(browser->view(), "Done");
  EXPECT_FALSE(shownOverTheApp());
}

TEST_F(ClickThroughRoad, MailAndMessageLinksShowTheComposersWhichReportBack) {
  NSUserDefaults::standardUserDefaults()->setBool(true, "QuorlinCanSendMail");
  NSUserDefaults::standardUserDefaults()->setBool(true, "QuorlinCanSendText");
  showTouchedBanner();

  tapCreative("mail");
  auto mail = waitForShown<MFMailComposeViewController>();
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->toRecipients(), std::vector<std::string>{"offers@example.org"});
  EXPECT_EQ(mail->subject(), "Loopback offer");
  EXPECT_EQ(mail->messageBody(), "Tell me more");
  tapLabelled(mail->view(), "Cancel");
  EXPECT_FALSE(shownOverTheApp()) << "Cancel came back to the opener, which took the composer down";
  EXPECT_TRUE(leftFor.empty());

  tapCreative("sms");
  auto sms = waitForShown<MFMessageComposeViewController>();
  ASSERT_TRUE(sms);
  EXPECT_EQ(sms->recipients(), (std::vector<std::string>{"5550100", "5550199"}));
  EXPECT_EQ(sms->body(), "Offer");
  tapLabelled(sms->view(), "Send");
  EXPECT_FALSE(shownOverTheApp()) << "Send came back to the opener, which took the composer down";
  ASSERT_EQ(leftFor.size(), 1u) << "the message went to the desktop";
  EXPECT_EQ(leftFor.front().rfind("sms:", 0), 0u) << leftFor.front();
}

TEST_F(ClickThroughRoad, TheStoreSheetShowsTheProductOrSendsTheClickToTheFallback) {
  WebTestServer store;
  store.serve("/product", "text/html", "<html><head><title>Product</title></head><body>Product</body></html>");
  showTouchedBanner();

  NSUserDefaults::standardUserDefaults()->setObjectForKey(NSStr(store.url("/product")), "QuorlinStoreProductPageURL");
  tapCreative("store");
  auto sheet = waitForShown<SKStoreProductViewController>();
  ASSERT_TRUE(sheet);
  ASSERT_EQ(store.requests().size(), 1u);
  EXPECT_EQ(store.requests().front().path, "/product?id=42");
  tapLabelled(sheet->view(), "Done");
  EXPECT_FALSE(shownOverTheApp());
  EXPECT_TRUE(leftFor.empty());

  NSUserDefaults::standardUserDefaults()->setObjectForKey(NSStr(store.url("/no-such-product")),
                                                         "QuorlinStoreProductPageURL");
  tapCreative("store");
  ASSERT_TRUE(runMainLoopUntil([&] { return !leftFor.empty(); }, kRoadTimeout));
  EXPECT_EQ(leftFor, std::vector<std::string>{"myapp://fallback"});
  settle();
  EXPECT_FALSE(shownOverTheApp());
}

TEST_F(ClickThroughRoad, AnExpandedBannerFillsTheScreenAndCloseBringsItBack) {
  showTouchedBanner();
  auto banner = detail->adBanner();
  UIView* place = webView->superview();
  const CGRect frame = webView->frame();
  ASSERT_TRUE(place);

  tapCreative("expand");
  auto screen = waitForShown<ORVWebAppViewController>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->webView(), webView) << "the ad's own web view, not a copy";
  EXPECT_EQ(webView->superview(), screen->view().get());
  EXPECT_EQ(webView->frame(), screen->view()->bounds());
  EXPECT_TRUE(screen->useCustomClose());

  // The creative closes itself from the full screen.
  tapCreative("close");
  ASSERT_TRUE(runMainLoopUntil([&] { return !shownOverTheApp(); }, kRoadTimeout));
  settle();
  EXPECT_EQ(webView->superview(), place);
  EXPECT_EQ(webView->frame(), frame);
  EXPECT_EQ(banner->webView(), webView);
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.getElementById('ad') ? 'ad' : ''"), "ad");
}

TEST_F(ClickThroughRoad, AProtectedAdShowsNothingUntilTouchedAndTheSDKCorePageHearsOfTheBlock) {
  AdServer::PageScript protectedAds;
  protectedAds.autoClickProtection = true;
  adServer.setPageScript(protectedAds);
  showBanner();
  ASSERT_TRUE(detail->adBanner()->slot()->webView());
  const std::size_t blockedBefore = requestsTo(AdServer::kNavigationBlockedPath);

  // The creative clicks on its own, untouched, as an auto-clicking ad does.
  webView->stringByEvaluatingJavaScriptFromString("clickActions.browser();");
  ASSERT_TRUE(runMainLoopUntil([&] { return requestsTo(AdServer::kNavigationBlockedPath) > blockedBefore; },
                               kRoadTimeout))
      << "the SDK-core page reports the blocked navigation to its server";
  settle();
  EXPECT_FALSE(shownOverTheApp());

  tapCreative("browser");
  EXPECT_TRUE(waitForShown<ORVBrowserViewController>()) << "a tap on the creative's button opens";
}

}  // namespace
