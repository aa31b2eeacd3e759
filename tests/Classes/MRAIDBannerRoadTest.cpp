// MRAID banners on the real application's road: the loopback ad server
// serves an MRAID creative, whose "mraid.js" the client answers with the
// banner script read from the server's script location; the creative's
// mraid object becomes ready, expands to the whole screen and closes back
// to its place, resizes within its page and closes back, and refuses
// malformed properties with "error" events instead of failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ads/screens/ORVWebAppViewController.h"
#include "ads/slot/ORVSlot.h"
#include "ads/web/ORVMRAIDInterceptor.h"
#include "ads/web/ORVWebView.h"
#include "tests/Classes/BannerAdRoadFixture.h"
#include "tools/adserver/AdServerMRAID.h"

namespace {


std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::stringstream stream(text);
  for (std::string piece; std::getline(stream, piece, separator);) pieces.push_back(piece);
  return pieces;
}

class MRAIDBannerRoad : public BannerAdRoad {
 protected:
  // Until the SDK-core page's constants name the script locations, the
  // defaults on the ad script host apply: this server too.
  void SetUp() override {
    BannerAdRoad::SetUp();
    ORVServerHosts::setAdScriptHost(adServer.plainHost());
    ORVMRAIDInterceptor::resetToDefaultPaths();
  }

  // Serves the creative, opens the first article and waits until its banner
  // has loaded and the creative's mraid object is ready.
  void showCreative(const char* fixture) {
    adServer.setAdResponse(AdServer::htmlAd(fixture));
    openArticleWithAd();
    webView = detail->adBanner()->webView();
    ASSERT_TRUE(webView);
    ASSERT_TRUE(runMainLoopUntil([&] { return holdsInOrder(events(), {"ready:default"}); }, kRoadTimeout))
        << "the creative heard " << testing::PrintToString(events()) << "; the server saw "
        << testing::PrintToString(serverPaths());
  }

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

  std::shared_ptr<ORVWebView> webView;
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

// The creative's tap expands the ad's own web view over the whole screen;
// its own close control puts it back in the banner.
TEST_F(MRAIDBannerRoad, ExpandsToTheWholeScreenAndClosesBackToItsPlace) {
  ASSERT_NO_FATAL_FAILURE(showCreative("mraid-banner-expand.html"));
  UIView* place = webView->superview();
  const CGRect frame = webView->frame();
  ASSERT_TRUE(place);
  const std::size_t before = events().size();

  runMainLoopFor(0.3);  // a touch within 0.15 s of the load is no click
  window->tap(webView->convertPointToView(CGPointMake(160, 25), nullptr));
  settle();
  // The window's tap marks the ad as touched; the page's own click follows.
  evaluate("document.getElementById('banner').click()");
  std::shared_ptr<ORVWebAppViewController> screen;
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return (screen = std::dynamic_pointer_cast<ORVWebAppViewController>(shownOverTheApp())) != nullptr; },
      kRoadTimeout))
      << "the creative heard " << testing::PrintToString(events());
  settle();
  EXPECT_EQ(screen->webView(), webView) << "the ad's own web view, not a copy";
  EXPECT_EQ(webView->frame(), screen->view()->bounds());
  EXPECT_TRUE(screen->useCustomClose());
  EXPECT_EQ(evaluate("mraid.getState()"), "expanded");
  EXPECT_EQ(evaluate("document.body.className"), "expanded");
  const auto shot = std::filesystem::current_path() / "mraid-expanded-banner.png";
  ASSERT_TRUE(window->writePNG(shot.string()));

  evaluate("document.getElementById('close').click()");
  ASSERT_TRUE(runMainLoopUntil([&] { return shownOverTheApp() == nullptr; }, kRoadTimeout));
  settle();
  EXPECT_EQ(webView->superview(), place);
  EXPECT_EQ(webView->frame(), frame);
  EXPECT_EQ(evaluate("mraid.getState()"), "default");

  const auto heard = events();
  const std::vector<std::string> road(heard.begin() + static_cast<long>(before), heard.end());
  EXPECT_TRUE(holdsInOrder(road, {"stateChange:expanded", "stateChange:default"})) << testing::PrintToString(road);
}

TEST_F(MRAIDBannerRoad, ResizesWithinThePageAndClosesBackToDefault) {
  ASSERT_NO_FATAL_FAILURE(showCreative("mraid-banner-resize.html"));
  const std::size_t before = events().size();

  evaluate("growAd()");
  EXPECT_EQ(evaluate("mraid.getState()"), "resized");
  EXPECT_EQ(evaluate("document.body.style.height"), "250px");
  EXPECT_EQ(evaluate("JSON.stringify(mraid.getSize())"), R"({"width":320,"height":250})");

  evaluate("mraid.close()");
  EXPECT_EQ(evaluate("mraid.getState()"), "default");
  EXPECT_EQ(evaluate("document.body.style.height"), "");

  const auto heard = events();
  const std::vector<std::string> road(heard.begin() + static_cast<long>(before), heard.end());
  EXPECT_TRUE(holdsInOrder(road, {"stateChange:resized", "sizeChange:320x250", "stateChange:default"}))
      << testing::PrintToString(road);
  EXPECT_EQ(std::count_if(road.begin(), road.end(), [](const auto& e) { return e.rfind("error:", 0) == 0; }), 0)
      << testing::PrintToString(road);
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
