// MRAID banners on the real application's road: the loopback ad server
// serves an MRAID creative, whose "mraid.js" the client answers with the
// banner script read from the server's script location; the creative's
// mraid object becomes ready; a person's tap expands it to the whole screen
// and a tap on its own close control puts it back; it is told the
// application's sizes and that resizing is not offered; its alerts are
// answered by a tap; and it refuses malformed properties with "error"
// events instead of failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ads/screens/ORVWebAppViewController.h"
#include "ads/slot/ORVSlot.h"
#include "ads/web/ORVMRAIDInterceptor.h"
#include "ads/web/ORVWebView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "tests/Classes/BannerAdRoadFixture.h"
#include "tools/adserver/AdServerMRAID.h"

namespace {


std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::stringstream stream(text);
  for (std::string piece; std::getline(stream, piece, separator);) pieces.push_back(piece);
  return pieces;
}

class MRAIDBannerRoad : public MRAIDBannerAdRoad {
 protected:
  // Serves the creative, opens the first article and waits until its banner
  // has loaded and the creative's mraid object is ready.
  void showCreative(const char* fixture) {
    ASSERT_NO_FATAL_FAILURE(openArticleWithCreative(fixture));
    ASSERT_NO_FATAL_FAILURE(waitUntilTheCreativeIsReady());
  }

  void waitUntilTheCreativeIsReady() {
    webView = detail->adBanner()->webView();
    ASSERT_TRUE(webView);
    ASSERT_TRUE(runMainLoopUntil([&] { return holdsInOrder(events(), {"ready:default"}); }, kRoadTimeout))
        << "the creative heard " << testing::PrintToString(events()) << "; the server saw "
        << testing::PrintToString(serverPaths());
  }

  // A tap on the banner expands it over the whole screen; a tap on the
  // creative's own close control puts it back in its place.
  // The screen is kept as a picture at the path, when one is given.
  void expandByATapAndCloseByATap(const std::filesystem::path& screenshot = {}) {
    UIView* place = webView->superview();
    const CGRect frame = webView->frame();
    ASSERT_TRUE(place);
    const std::size_t before = events().size();

    runMainLoopFor(0.3);  // a touch within 0.15 s of the load is no click
    window->tap(webView->convertPointToView(CGPointMake(160, 25), nullptr));
    std::shared_ptr<ORVWebAppViewController> screen;
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return (screen = std::dynamic_pointer_cast<ORVWebAppViewController>(shownOverTheApp())) != nullptr; },
        kRoadTimeout))
        << "the page saw the clicks " << evaluate("window.pageClicks.join(' ')") << " and heard "
        << testing::PrintToString(events());
    EXPECT_EQ(evaluate("window.pageClicks.join(' ')"), "banner") << "the window's tap is the page's click";
    settle();
    EXPECT_EQ(screen->webView(), webView) << "the ad's own web view, not a copy";
    EXPECT_EQ(webView->frame(), screen->view()->bounds());
    EXPECT_TRUE(screen->useCustomClose());
    EXPECT_EQ(evaluate("mraid.getState()"), "expanded");
    // The creative is told its new size as soon as its view has it.
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return evaluate("JSON.stringify(mraid.getCurrentPosition())") == kWholeScreenPosition; }, kRoadTimeout))
        << evaluate("JSON.stringify(mraid.getCurrentPosition())");

    // What a person sees: the expanded page over the whole screen, with the
    // creative's close control in its corner.
    ASSERT_TRUE(runMainLoopUntil([&] { return window->renderBitmap(1).countPixels(isExpandedPurple) > 320 * 400; },
                                 kRoadTimeout));
    const RGBABitmap shown = window->renderBitmap(1);
    std::size_t closePixels = 0;
    for (int y = 10; y < 56; ++y) {
      for (int x = int(kClose.origin.x) + 2; x < int(CGRectGetMaxX(kClose)) - 2; ++x) {
        closePixels += !isExpandedPurple(shown.pixelAt(x, y));
      }
    }
    EXPECT_GT(closePixels, 40u * 40u) << "the close control is drawn";
    if (!screenshot.empty()) {
      EXPECT_TRUE(window->writePNG(screenshot.string()));
    }

    window->tap(CGPointMake(CGRectGetMidX(kClose), CGRectGetMidY(kClose)));
    ASSERT_TRUE(runMainLoopUntil([&] { return shownOverTheApp() == nullptr; }, kRoadTimeout))
        << "the page saw the clicks " << evaluate("window.pageClicks.join(' ')");
    settle();
    EXPECT_EQ(webView->superview(), place);
    EXPECT_EQ(webView->frame(), frame);
    EXPECT_EQ(evaluate("mraid.getState()"), "default");
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return evaluate("JSON.stringify(mraid.getCurrentPosition())") == kBannerPosition; }, kRoadTimeout))
        << evaluate("JSON.stringify(mraid.getCurrentPosition())");

    const auto heard = events();
    const std::vector<std::string> road(heard.begin() + static_cast<long>(before), heard.end());
    EXPECT_TRUE(holdsInOrder(road, {"stateChange:expanded", "sizeChange:320x568", "stateChange:default",
                                    "sizeChange:320x50"}))
        << testing::PrintToString(road);
  }
  static constexpr const char* kWholeScreenPosition = R"({"x":0,"y":0,"width":320,"height":568})";
  static constexpr const char* kBannerPosition = R"({"x":0,"y":0,"width":320,"height":50})";

  static bool isExpandedPurple(const RGBAPixel& p) {
    return std::abs(p.red - 0x4a) < 16 && std::abs(p.green - 0x14) < 16 && std::abs(p.blue - 0x8c) < 16;
  }
  // Where the creative draws its close control when expanded.
  const CGRect kClose = CGRectMake(320 - 8 - 50, 8, 50, 50);

  std::vector<std::string> serverPaths() const {
    std::vector<std::string> paths;
    for (const auto& recorded : adServer.requests()) paths.push_back(recorded.request.path);
    return paths;
  }

  std::string evaluate(const std::string& script) { return webView->stringByEvaluatingJavaScriptFromString(script); }
  // The MRAID events the creative heard, in order ("stateChange:default").
  std::vector<std::string> events() { return split(evaluate("(window.mraidEvents || []).join('|')"), '|'); }
  // What the client sent the creative's own receiver.
  std::vector<std::string> creativeHeard() { return split(evaluate("(window.creativeHeard || []).join('|')"), '|'); }

  TemporaryResources resources{shippedResourcesPath()};
};

struct MRAIDCreative {
  const char* name;
  const char* fixture;
};

class MRAIDCreativeRoad : public MRAIDBannerRoad, public testing::WithParamInterface<MRAIDCreative> {};

// The two creatives keep their own receiver of the client's messages in the
// two ways a page can: declared before the MRAID script, or assigned after.
TEST_P(MRAIDCreativeRoad, LoadsTheBannerScriptThroughTheClientAndBecomesReady) {
  ASSERT_NO_FATAL_FAILURE(showCreative(GetParam().fixture));

  EXPECT_GE(adServer.requestsTo(kMRAIDBannerScriptPath).size(), 1u);
  for (const auto& recorded : adServer.requests()) {
    const std::string& path = recorded.request.path;
    EXPECT_FALSE(path.size() >= 9 && path.compare(path.size() - 9, 9, "/mraid.js") == 0)
        << "the creative's own mraid.js reached the server: " << path;
  }
  EXPECT_TRUE(detail->adBanner()->slot()->isMRAIDEnabled());

  const auto heard = events();
  EXPECT_TRUE(holdsInOrder(heard, {"stateChange:default", "ready:default"})) << testing::PrintToString(heard);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "ready:default"), 1) << testing::PrintToString(heard);
  EXPECT_EQ(evaluate("mraid.getVersion()"), "2.0");
  EXPECT_EQ(evaluate("mraid.getState()"), "default");
  EXPECT_EQ(evaluate("mraid.getPlacementType()"), "inline");
  const auto client = creativeHeard();
  EXPECT_NE(std::find(client.begin(), client.end(), "onReadyEventReceived"), client.end())
      << "the creative's own receiver still hears the client: " << testing::PrintToString(client);
}

INSTANTIATE_TEST_SUITE_P(Creatives, MRAIDCreativeRoad,
                         testing::Values(MRAIDCreative{"Expanding", "mraid-banner-expand.html"},
                                         MRAIDCreative{"Resizing", "mraid-banner-resize.html"}),
                         [](const testing::TestParamInfo<MRAIDCreative>& info) { return std::string(info.param.name); });

// A person's tap on the banner reaches the creative's page, which expands
// the ad's own web view over the whole screen; the screen shows the
// expanded page and the creative's own close control, whose tap puts the
// ad back in its place.
TEST_F(MRAIDBannerRoad, ATapExpandsToTheWholeScreenAndTheCreativesCloseControlClosesIt) {
  ASSERT_NO_FATAL_FAILURE(showCreative("mraid-banner-expand.html"));
  ASSERT_NO_FATAL_FAILURE(expandByATapAndCloseByATap(std::filesystem::current_path() / "mraid-expanded-banner.png"));
}

// A person reads one article after another in one run: every article's
// banner comes from the same ad server, and its page may work in the web
// process that the last banner left, whose engine keeps what that banner
// loaded. Each creative still gets the banner script through the client,
// hears "ready", is measured and expands by a tap.
TEST_F(MRAIDBannerRoad, EveryArticlesBannerFromOneServerHearsReadyAndExpandsByATap) {
  ASSERT_NO_FATAL_FAILURE(showCreative("mraid-banner-expand.html"));
  for (long article = 0; article < 3; ++article) {
    SCOPED_TRACE("article " + std::to_string(article + 1));
    if (article > 0) {
      tapBackButton();
      ASSERT_EQ(navigation->topViewController(), menu);
      runMainLoopFor(0.5);  // the last banner's web process comes back for reuse
      log.clear();
      tapRow(menu->tableView(), article);
      detail = std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
      ASSERT_TRUE(detail);
      ASSERT_TRUE(runMainLoopUntil([&] { return detail->adBanner() && log.contains(kReceived); }, kRoadTimeout))
          << testing::PrintToString(log.lines());
      ASSERT_NO_FATAL_FAILURE(waitUntilTheCreativeIsReady());
    }
    auto slot = detail->adBanner()->slot();
    EXPECT_TRUE(slot->isMRAIDEnabled());
    EXPECT_TRUE(slot->canEnableActiveViewMonitoring());
    const auto heard = events();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "ready:default"), 1) << testing::PrintToString(heard);
    ASSERT_NO_FATAL_FAILURE(expandByATapAndCloseByATap());
  }
  EXPECT_EQ(adServer.requestsTo(kMRAIDBannerScriptPath).size(), 3u);
}

// A banner that refreshes every few seconds: each of its ads, not the first
// alone, gets the banner script through the client and hears "ready".
TEST_F(MRAIDBannerRoad, EveryRefreshedAdOfTheBannerGetsItsScriptAndHearsReady) {
  // Each of the creative's reports names the ad it comes from.
  AdServer::Response ad = AdServer::htmlAd("mraid-banner-expand.html",
                                           {{"/creative/report?mraid=", "/creative/report?ad={{AD_ID}}&mraid="}});
  ad.headers.emplace_back("X-Orma-Refresh-Rate", "3");
  adServer.setAdResponse(ad);
  ASSERT_NO_FATAL_FAILURE(openArticleWithAd());
  auto reported = [&](int adID, const std::string& event) {
    const std::string report = "ad=" + std::to_string(adID) + "&mraid=" + event;
    for (const auto& request : adServer.requestsTo(AdServer::kCreativeReportPath)) {
      if (request.target.find(report) != std::string::npos) return true;
    }
    return false;
  };
  for (int adID = 1; adID <= 3; ++adID) {
    SCOPED_TRACE("ad " + std::to_string(adID));
    ASSERT_TRUE(runMainLoopUntil([&] { return reported(adID, "ready%3Adefault") || reported(adID, "no-mraid"); },
                                 kRoadTimeout))
        << "the server saw " << testing::PrintToString(serverPaths());
    EXPECT_FALSE(reported(adID, "no-mraid"));
    EXPECT_TRUE(reported(adID, "ready%3Adefault"));
  }
  EXPECT_GE(adServer.requestsTo(kMRAIDBannerScriptPath).size(), 3u);
  for (const auto& recorded : adServer.requests()) {
    const std::string& path = recorded.request.path;
    EXPECT_FALSE(path.size() >= 9 && path.compare(path.size() - 9, 9, "/mraid.js") == 0)
        << "a creative's own mraid.js reached the server: " << path;
  }
}

// The script tells the creative the truth: its maximum size is the
// application's screen, and a resize, which this client does not carry
// out, is an error that leaves the banner as it is.
TEST_F(MRAIDBannerRoad, SizesAreTheApplicationsAndAResizeIsRefused) {
  ASSERT_NO_FATAL_FAILURE(showCreative("mraid-banner-resize.html"));
  EXPECT_EQ(evaluate("JSON.stringify(mraid.getMaxSize())"), R"({"width":320,"height":568})");
  EXPECT_EQ(evaluate("JSON.stringify(mraid.getScreenSize())"), R"({"width":320,"height":568})");
  const std::size_t before = events().size();

  evaluate("growAd()");
  EXPECT_EQ(evaluate("mraid.getState()"), "default");
  EXPECT_EQ(evaluate("JSON.stringify(mraid.getSize())"), R"({"width":320,"height":50})");
  EXPECT_EQ(webView->frame().size, CGSizeMake(320, 50));

  const auto heard = events();
  const std::vector<std::string> road(heard.begin() + static_cast<long>(before), heard.end());
  EXPECT_EQ(std::count(road.begin(), road.end(), "error:resize"), 1) << testing::PrintToString(road);
  EXPECT_EQ(std::count_if(road.begin(), road.end(), [](const auto& e) { return e.rfind("stateChange:", 0) == 0; }), 0)
      << testing::PrintToString(road);
}

// What the creative asks of its container is answered as the ad is: no
// feature the client never carries out is offered, and an ad that closed
// itself into its hidden state is not viewable, whatever the client's
// measurements of its view say.
TEST_F(MRAIDBannerRoad, FeaturesAndViewabilityAreTheAdsOwn) {
  ASSERT_NO_FATAL_FAILURE(showCreative("mraid-banner-expand.html"));
  EXPECT_EQ(evaluate("String(mraid.supports('storePicture'))"), "false");
  EXPECT_EQ(evaluate("String(mraid.supports('calendar'))"), "false");
  EXPECT_EQ(evaluate("String(mraid.supports('inlineVideo'))"), "true");

  auto slot = detail->adBanner()->slot();
  slot->notifyMRAIDCreativeWithVisibility(true);
  ASSERT_TRUE(runMainLoopUntil([&] { return evaluate("String(mraid.isViewable())") == "true"; }, kRoadTimeout));
  evaluate("mraid.close()");
  EXPECT_EQ(evaluate("mraid.getState()"), "hidden");
  EXPECT_EQ(evaluate("String(mraid.isViewable())"), "false");
  const auto visibilityReports = [&] {
    const auto heard = creativeHeard();
    return std::count(heard.begin(), heard.end(), "onAdVisibilityChanged");
  };
  const auto reportsBefore = visibilityReports();
  slot->notifyMRAIDCreativeWithVisibility(false);
  slot->notifyMRAIDCreativeWithVisibility(true);
  ASSERT_TRUE(runMainLoopUntil([&] { return visibilityReports() >= reportsBefore + 2; }, kRoadTimeout));
  EXPECT_EQ(evaluate("String(mraid.isViewable())"), "false");
  const auto heard = events();
  const auto hidden = std::find(heard.begin(), heard.end(), "stateChange:hidden");
  ASSERT_NE(hidden, heard.end()) << testing::PrintToString(heard);
  EXPECT_EQ(std::count(hidden, heard.end(), "viewableChange:true"), 0) << testing::PrintToString(heard);
}

// A creative that calls alert() on every state change: the alert is the
// platform's alert view with the page's text, the page waits for the tap
// on OK while the application goes on, and the page carries on after it.
TEST_F(MRAIDBannerRoad, AnAlertingCreativeShowsAnAlertThatATapAnswers) {
  ASSERT_NO_FATAL_FAILURE(openArticleWithCreative("mraid-alerts.html"));
  // The state change to "default", then "ready": each alert waits for its tap.
  for (const std::string state : {"default", "ready"}) {
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
          auto shown = webView->scriptDialog();
          return shown && shown->isVisible() && shown->message() == "MRAID " + state;
        },
        kRoadTimeout))
        << state;
    auto alert = webView->scriptDialog();
    // From the page's second dialog on, the person may stop its dialogs.
    std::vector<std::string> buttons{"OK"};
    if (state == "ready") buttons.push_back("Prevent this page from creating additional dialogs");
    EXPECT_EQ(alert->buttonTitles(), buttons);
    EXPECT_EQ(evaluate("1 + 1"), "") << "no page answers while one shows a dialog, and nobody waits for it";
    auto ok = alert->buttonAtIndex(0);
    ASSERT_TRUE(ok);
    window->tap(ok->convertPointToView(CGPointMake(CGRectGetMidX(ok->bounds()), CGRectGetMidY(ok->bounds())), nullptr));
    EXPECT_FALSE(alert->isVisible());
  }
  ASSERT_TRUE(runMainLoopUntil([&] { return evaluate("window.alertsAnswered.join(' ')") == "default ready"; },
                               kRoadTimeout));

  tapBackButton();
  EXPECT_EQ(navigation->topViewController(), menu);
}

// Every malformed call answers with an "error" event naming the action and
// throws nothing at the creative; the ad stays as it was and the
// application keeps answering.
TEST_F(MRAIDBannerRoad, MalformedPropertiesGiveErrorEventsAndNoCrash) {
  ASSERT_NO_FATAL_FAILURE(showCreative("mraid-banner-resize.html"));
  const struct {
    const char* call;
    const char* action;
  } cases[] = {
      {"mraid.setResizeProperties(null)", "setResizeProperties"},
      {"mraid.setResizeProperties('320x250')", "setResizeProperties"},
      {"mraid.setResizeProperties({width: 'big', height: 250, offsetX: 0, offsetY: 0})", "setResizeProperties"},
      {"mraid.setResizeProperties({width: 320, height: 250, offsetX: 0})", "setResizeProperties"},
      {"mraid.setResizeProperties({width: 320, height: 250, offsetX: 0, offsetY: NaN})", "setResizeProperties"},
      {"mraid.setResizeProperties({width: 20, height: 20, offsetX: 0, offsetY: 0})", "setResizeProperties"},
      {"mraid.setResizeProperties({width: 320, height: 250, offsetX: 0, offsetY: 0, customClosePosition: "
       "'BOTTOM-LEFT'})",
       "setResizeProperties"},
      {"mraid.setResizeProperties({width: 320, height: 250, offsetX: 0, offsetY: 0, allowOffscreen: 'yes'})",
       "setResizeProperties"},
      {"mraid.resize()", "resize"},
      {"mraid.setExpandProperties()", "setExpandProperties"},
      {"mraid.setExpandProperties('tall')", "setExpandProperties"},
      {"mraid.setExpandProperties({width: -5, height: 100})", "setExpandProperties"},
      {"mraid.setExpandProperties({useCustomClose: 'yes'})", "setExpandProperties"},
      {"mraid.expand(42)", "expand"},
      {"mraid.useCustomClose('no')", "useCustomClose"},
      {"mraid.setOrientationProperties({forceOrientation: 'sideways'})", "setOrientationProperties"},
      {"mraid.setOrientationProperties({allowOrientationChange: 'false'})", "setOrientationProperties"},
      {"mraid.addEventListener('explode', function () {})", "addEventListener"},
      {"mraid.addEventListener('ready', 'not a function')", "addEventListener"},
      {"mraid.removeEventListener('ready', function () {})", "removeEventListener"},
      {"mraid.open()", "open"},
      {"mraid.playVideo({})", "playVideo"},
      {"mraid.storePicture('http://127.0.0.1/picture.png')", "storePicture"},
      {"mraid.createCalendarEvent({description: 'x'})", "createCalendarEvent"},
  };
  for (const auto& c : cases) {
    const std::size_t before = events().size();
    const std::string outcome =
        evaluate(std::string("(function () { try { ") + c.call + "; return 'returned'; } catch (e) { return 'threw ' + e; } })()");
    EXPECT_EQ(outcome, "returned") << c.call;
    // The client's own events (a visibility change) may arrive in between.
    const auto heard = events();
    const std::vector<std::string> after(heard.begin() + static_cast<long>(std::min(before, heard.size())), heard.end());
    const std::string error = std::string("error:") + c.action;
    EXPECT_EQ(std::count(after.begin(), after.end(), error), 1) << c.call << ": " << testing::PrintToString(after);
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const auto& e) { return e.rfind("error:", 0) == 0; }), 1)
        << c.call << ": " << testing::PrintToString(after);
  }
  EXPECT_EQ(evaluate("mraid.getState()"), "default");
  EXPECT_EQ(evaluate("String(mraid.getResizeProperties())"), "null");
  EXPECT_EQ(evaluate("JSON.stringify(mraid.getExpandProperties().useCustomClose)"), "false");

  tapBackButton();
  EXPECT_EQ(navigation->topViewController(), menu);
}

}  // namespace
