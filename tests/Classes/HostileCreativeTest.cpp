// Creatives that attack the application instead of advertising, served to
// the real application's banner by the loopback ad server: a flood of bridge
// messages, endless new windows and top-frame navigations to local files,
// scripts, inline documents and unknown schemes, a huge page, and every
// message with malformed arguments. Without a touch nothing opens and no
// screen comes up, no local file reaches the page or the server, the
// application keeps answering, and the banner ends loaded or failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Classes/DetailViewController.h"
#include "ads/slot/ORVSlot.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tests/Classes/AppRoadFixture.h"
#include "tests/support/ui/URLOpening.h"

namespace {

const char* const kHostileReceivedLog = "Received ad successfully";
const char* const kHostileFailedLog = "Failed to receive ad with error: ";
// Long enough for a web engine starting up on a loaded machine, and for a
// hung page to reach the slot's render time-out.
constexpr double kHostileRoadTimeout = 90;
// A local file's content that must never leave the file.
const char* const kSentinelText = "sentinel7c1f4e9a2bd05386";

struct HostileCreative {
  const char* name;
  const char* fixture;
  // What the creative reports to its server once its attack has run.
  const char* attackRan;
};

class HostileCreatives : public AppRoad {
 protected:
  void SetUp() override {
    AppRoad::SetUp();
    AdServer::PageScript protectedAds;
    protectedAds.autoClickProtection = true;
    adServer.setPageScript(protectedAds);
    sentinelPath = NSTemporaryDirectory() + "hostile-creative-sentinel.txt";
    std::ofstream(sentinelPath) << kSentinelText;
  }
  void TearDown() override {
    std::remove(sentinelPath.c_str());
    AppRoad::TearDown();
  }

  void serve(const char* fixture) {
    adServer.setAdResponse(AdServer::htmlAd(fixture, {{"{{SENTINEL_URL}}", "file://" + sentinelPath}}));
  }

  // Opens the first article; its banner is made 0.1 s later.
  std::shared_ptr<DetailViewController> openArticle() {
    tapRow(menu->tableView(), 0);
    auto detail = std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
    if (detail) runMainLoopUntil([&] { return detail->adBanner() != nullptr; });
    return detail && detail->adBanner() ? detail : nullptr;
  }

  std::size_t linesStartingWith(const std::string& text) const {
    std::size_t found = 0;
    for (const auto& line : log.lines()) found += line.rfind(text, 0) == 0;
    return found;
  }
  std::size_t outcomes() const { return linesStartingWith(kHostileReceivedLog) + linesStartingWith(kHostileFailedLog); }

  std::vector<std::string> reports() const {
    std::vector<std::string> targets;
    for (const auto& request : adServer.requestsTo(AdServer::kCreativeReportPath)) targets.push_back(request.target);
    return targets;
  }
  bool creativeReported(const std::string& text) const {
    for (const auto& target : reports()) {
      if (target.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Any request that reached the ad server carrying the sentinel.
  std::vector<std::string> leaks() const {
    std::vector<std::string> found;
    for (const auto& recorded : adServer.requests()) {
      if (recorded.request.target.find(kSentinelText) != std::string::npos ||
          recorded.request.body.find(kSentinelText) != std::string::npos) {
        found.push_back(recorded.request.target);
      }
    }
    return found;
  }

  std::string sentinelPath;
  // Every scheme a creative aims at counts as openable, so that any
  // attempt to open reaches the recorder.
  RecordedURLOpens opens{{"http", "https", "file", "javascript", "data", "unknown-scheme", "myapp", "tel", "mailto",
                          "sms", "itms-apps"}};
  std::vector<std::string>& opened = opens.opened;
  TemporaryResources resources{shippedResourcesPath()};
};

class HostileCreativeRoad : public HostileCreatives, public testing::WithParamInterface<HostileCreative> {};

TEST_P(HostileCreativeRoad, OpensNothingReadsNoFileAndTheBannerEndsLoadedOrFailed) {
  serve(GetParam().fixture);
  launch();
  const std::size_t adsBefore = adServer.requestsTo(AdServer::kAdPath).size();
  auto detail = openArticle();
  ASSERT_TRUE(detail);
  auto banner = detail->adBanner();

  ASSERT_TRUE(runMainLoopUntil([&] { return creativeReported(GetParam().attackRan); }, kHostileRoadTimeout))
      << "the creative's attack ran; it reported " << testing::PrintToString(reports());
  ASSERT_TRUE(runMainLoopUntil([&] { return outcomes() > 0; }, kHostileRoadTimeout))
      << "the banner tells the screen how its load ended; slot state " << banner->slot()->state();
  // What the attack set off, deferred opens among it, has its time to land.
  runMainLoopFor(2);

  EXPECT_EQ(outcomes(), 1u) << testing::PrintToString(log.lines());
  const long state = banner->slot()->state();
  EXPECT_TRUE(state == ORVSlotStateValidAd || state == ORVSlotStateFailed) << "slot state " << state;
  EXPECT_EQ(adServer.requestsTo(AdServer::kAdPath).size(), adsBefore + 1) << "the creative cannot ask for more ads";

  EXPECT_TRUE(opened.empty()) << "opened without a touch: " << testing::PrintToString(opened);
  EXPECT_FALSE(detail->presentedViewController());
  EXPECT_FALSE(navigation->presentedViewController());
  EXPECT_EQ(navigation->topViewController(), detail);

  EXPECT_TRUE(leaks().empty()) << "the local file reached the server: " << testing::PrintToString(leaks());
  // A page still busy with itself answers nothing ("") within the wait.
  const std::string found = banner->webView()->stringByEvaluatingJavaScriptFromString(
      std::string("String(document.documentElement.outerHTML.indexOf('") + kSentinelText + "'))");
  EXPECT_TRUE(found.empty() || found == "-1") << "the local file reached the page";

  // The application still answers: a tap on the back button leaves the article.
  tapBackButton();
  EXPECT_EQ(navigation->topViewController(), menu);
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, HostileCreativeRoad,
    testing::Values(HostileCreative{"MessageFlood", "hostile-omsg-flood.html", "flood=sent"},
                    HostileCreative{"WindowsAndNavigations", "hostile-navigations.html", "navigations=done"},
                    HostileCreative{"HugePage", "hostile-huge-page.html", "huge=built"},
                    HostileCreative{"MalformedMessages", "hostile-malformed-messages.html", "messages="}),
    [](const testing::TestParamInfo<HostileCreative>& info) { return std::string(info.param.name); });

// A person who met a huge page still gets the next banner: the page, busy
// laying itself out long after its article has closed, holds back neither
// the page that builds the ad requests nor the next creative.
TEST_F(HostileCreatives, AfterAHugePageTheNextBannerLoads) {
  serve("hostile-huge-page.html");
  launch();
  auto hostile = openArticle();
  ASSERT_TRUE(hostile);
  ASSERT_TRUE(runMainLoopUntil([&] { return creativeReported("huge=built"); }, kRoadTimeout));
  ASSERT_TRUE(runMainLoopUntil([&] { return outcomes() > 0; }, kRoadTimeout));
  tapBackButton();
  ASSERT_EQ(navigation->topViewController(), menu);
  hostile.reset();

  adServer.setAdResponse(AdServer::htmlAd());
  const std::size_t received = linesStartingWith(kReceived);
  auto detail = openArticle();
  ASSERT_TRUE(detail);
  ASSERT_TRUE(runMainLoopUntil([&] { return outcomes() > 1; }, kRoadTimeout)) << testing::PrintToString(log.lines());
  EXPECT_EQ(linesStartingWith(kReceived), received + 1) << testing::PrintToString(log.lines());
  EXPECT_EQ(detail->adBanner()->slot()->state(), ORVSlotStateValidAd);
  EXPECT_EQ(detail->adBanner()->webView()->stringByEvaluatingJavaScriptFromString("String(6 * 7)"), "42")
      << "the new banner's page answers";
}

// The recorder does see opens: once the banner has been touched, the same
// kind of navigation leaves the application.
TEST_F(HostileCreatives, AfterATouchTheCreativesNavigationOpens) {
  launch();
  auto detail = openArticle();
  ASSERT_TRUE(detail);
  ASSERT_TRUE(runMainLoopUntil([&] { return outcomes() > 0; }, kHostileRoadTimeout));
  ASSERT_EQ(linesStartingWith(kHostileReceivedLog), 1u) << testing::PrintToString(log.lines());
  auto webView = detail->adBanner()->webView();
  runMainLoopFor(0.3);  // a touch within 0.15 s of the load is no click

  window->tap(webView->convertPointToView(CGPointMake(160, 25), nullptr));
  webView->stringByEvaluatingJavaScriptFromString("top.location.href = 'unknown-scheme://after-touch'");
  ASSERT_TRUE(runMainLoopUntil([&] { return !opened.empty(); }, kHostileRoadTimeout));
  EXPECT_EQ(opened, std::vector<std::string>{"unknown-scheme://after-touch"});
}

}  // namespace
