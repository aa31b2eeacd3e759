// The banner's whole road with the real application: an article opens, its
// banner asks the SDK-core page of the loopback ad server for an ad URL,
// fetches the ad there, renders it, pings its impression and tells the
// detail screen, which logs the outcome; refreshes and every failure road
// end in their log line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Classes/DetailViewController.h"
#include "ads/web/ORVSDKCoreController.h"
#include "tests/Classes/AppRoadFixture.h"
#include "tests/support/web/WebProcessEnding.h"

namespace {

const char* const kReceived = "Received ad successfully";
const char* const kFailed = "Failed to receive ad with error: ";
// Long enough for a web engine starting up on a loaded machine.
constexpr double kRoadTimeout = 60;

class BannerRoad : public AppRoad {
 protected:
  // Opens the first article; its banner is made 0.1 s later.
  std::shared_ptr<DetailViewController> openArticle() {
    tapRow(menu->tableView(), 0);
    auto detail = std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
    if (detail) runMainLoopUntil([&] { return detail->adBanner() != nullptr; });
    return detail && detail->adBanner() ? detail : nullptr;
  }

  // Log lines that begin with the text.
  std::vector<std::string> linesStartingWith(const std::string& text) const {
    std::vector<std::string> found;
    for (const auto& line : log.lines()) {
      if (line.rfind(text, 0) == 0) found.push_back(line);
    }
    return found;
  }
  bool waitForLines(const std::string& text, std::size_t count) {
    return runMainLoopUntil([&] { return linesStartingWith(text).size() >= count; }, kRoadTimeout);
  }
  std::size_t requestsTo(const char* path) const { return adServer.requestsTo(path).size(); }

  TemporaryResources resources{shippedResourcesPath()};
};

// Pixels in the ad's blue-to-green colours, none of which the white page or
// the text around the banner has.
std::size_t adColouredPixels(const RGBABitmap& bitmap) {
  return bitmap.countPixels([](const RGBAPixel& p) { return p.alpha > 200 && p.blue > p.red + 60; });
}

TEST_F(BannerRoad, ABannerIsServedRenderedAndCounted) {
  launch();
  const std::size_t pagesBefore = requestsTo(AdServer::kSDKCorePagePath);
  const std::size_t adsBefore = requestsTo(AdServer::kAdPath);
  const std::size_t impressionsBefore = requestsTo(AdServer::kImpressionPath);
  auto detail = openArticle();
  ASSERT_TRUE(detail);
  auto banner = detail->adBanner();

  ASSERT_TRUE(waitForLines(kReceived, 1)) << testing::PrintToString(log.lines());
  EXPECT_TRUE(linesStartingWith(kFailed).empty());
  EXPECT_EQ(banner->slot()->state(), ORVSlotStateValidAd);
  EXPECT_GE(requestsTo(AdServer::kSDKCorePagePath), pagesBefore) << "the page may be loaded already";
  ASSERT_EQ(requestsTo(AdServer::kAdPath), adsBefore + 1);
  const auto adRequest = adServer.requestsTo(AdServer::kAdPath).back();
  EXPECT_NE(adRequest.target.find("4817290365518024"), std::string::npos)
      << "the ad URL the page built names the ad unit: " << adRequest.target;

  // The web view shows the ad at the banner's place.
  auto webView = banner->webView();
  EXPECT_EQ(banner->adView(), webView);
  EXPECT_FALSE(webView->isHidden());
  EXPECT_EQ(webView->frame().size, CGSizeMake(320, 50));
  const RGBABitmap page = webView->snapshot();
  ASSERT_FALSE(page.isEmpty());
  EXPECT_GT(adColouredPixels(page), 320u * 50 / 2) << "most of the banner is the ad";

  // The impression reaches the server.
  EXPECT_TRUE(runMainLoopUntil([&] { return requestsTo(AdServer::kImpressionPath) > impressionsBefore; }, kRoadTimeout));
  EXPECT_NE(adServer.requestsTo(AdServer::kImpressionPath).back().target.find("ad="), std::string::npos);

  // Nothing more: no refresh was asked for.
  runMainLoopFor(1.5);
  EXPECT_EQ(linesStartingWith(kReceived).size(), 1u);
  EXPECT_EQ(requestsTo(AdServer::kAdPath), adsBefore + 1);
}

TEST_F(BannerRoad, TheServersRefreshRateLoadsTheNextAd) {
  AdServer::Response ad = AdServer::htmlAd();
  // The refresh timer starts when the response arrives; on a loaded machine
  // it may fire while the ad still renders, and then comes again.
  ad.headers.emplace_back("X-Orma-Refresh-Rate", "5");
  adServer.setAdResponse(ad);
  launch();
  const std::size_t adsBefore = requestsTo(AdServer::kAdPath);
  const std::size_t impressionsBefore = requestsTo(AdServer::kImpressionPath);
  auto detail = openArticle();
  ASSERT_TRUE(detail);

  ASSERT_TRUE(waitForLines(kReceived, 1));
  EXPECT_FALSE(detail->adBanner()->hasAutoRefreshed());
  ASSERT_TRUE(waitForLines(kReceived, 2)) << "refreshed after the server's interval: "
                                          << testing::PrintToString(log.lines());
  EXPECT_TRUE(detail->adBanner()->hasAutoRefreshed());
  EXPECT_GE(requestsTo(AdServer::kAdPath), adsBefore + 2);
  EXPECT_TRUE(runMainLoopUntil([&] { return requestsTo(AdServer::kImpressionPath) >= impressionsBefore + 2; },
                               kRoadTimeout))
      << "each refreshed ad counts its impression";
  EXPECT_TRUE(linesStartingWith(kFailed).empty());
}

// The refresh timer starts when the ad's response arrives, and the banner's
// ad view stays hidden until the ad has rendered: a first ad slower to
// render than the interval still refreshes after it has shown.
TEST_F(BannerRoad, AnAdSlowerToRenderThanTheRefreshIntervalStillRefreshes) {
  const char* const kSlowPicturePath = "/slow-picture.png";
  AdServer::Response ad = AdServer::htmlAd(
      "banner.html", {{"</body>", std::string("<img src=\"{{HTTP_ORIGIN}}") + kSlowPicturePath + "\"></body>"}});
  ad.headers.emplace_back("X-Orma-Refresh-Rate", "1");
  adServer.setAdResponse(ad);
  adServer.setResponseForPath(kSlowPicturePath, AdServer::slow(AdServer::noContent(), 3000));
  launch();
  const std::size_t adsBefore = requestsTo(AdServer::kAdPath);
  auto detail = openArticle();
  ASSERT_TRUE(detail);

  ASSERT_TRUE(waitForLines(kReceived, 1));
  EXPECT_GE(requestsTo(kSlowPicturePath), 1u) << "the ad waited for its picture";
  ASSERT_TRUE(waitForLines(kReceived, 2)) << "refreshed after the first ad had shown: "
                                          << testing::PrintToString(log.lines());
  EXPECT_TRUE(detail->adBanner()->hasAutoRefreshed());
  EXPECT_GE(requestsTo(AdServer::kAdPath), adsBefore + 2);
  EXPECT_TRUE(linesStartingWith(kFailed).empty());
}

// A native answer is nothing a banner can show: the article's banner tells
// the detail screen why its load failed, keeps its ad and refreshes after
// the server's interval into the next one.
TEST_F(BannerRoad, ANativeAnswerFailsTheBannersLoadAndItsRefreshGoesOn) {
  AdServer::Response first = AdServer::htmlAd();
  first.headers.emplace_back("X-Orma-Refresh-Rate", "1");
  AdServer::Response native = AdServer::Response::text(R"({"ads": []})", "application/json");
  native.headers.emplace_back("X-Orma-Native", "1");
  native.headers.emplace_back("X-Orma-Refresh-Rate", "1");
  adServer.queueAdResponse(first);
  adServer.queueAdResponse(native);
  launch();
  auto detail = openArticle();
  ASSERT_TRUE(detail);

  ASSERT_TRUE(waitForLines(kReceived, 1)) << testing::PrintToString(log.lines());
  ASSERT_TRUE(waitForLines(kFailed, 1)) << testing::PrintToString(log.lines());
  EXPECT_EQ(linesStartingWith(kFailed),
            std::vector<std::string>{std::string(kFailed) +
                                     "The server answered with a native ad, which this ad slot cannot show."});
  ASSERT_TRUE(waitForLines(kReceived, 2)) << "refreshed into the next ad: " << testing::PrintToString(log.lines());
  EXPECT_EQ(detail->adBanner()->slot()->state(), ORVSlotStateValidAd);
}

// How the server fails, and the failure reason the detail screen logs.
struct FailureRoad {
  const char* name;
  std::function<void(AdServer&)> script;
  const char* reason;
};

class BannerFailureRoad : public BannerRoad, public testing::WithParamInterface<FailureRoad> {};

TEST_P(BannerFailureRoad, EndsInOneLoggedFailure) {
  GetParam().script(adServer);
  launch();
  auto detail = openArticle();
  ASSERT_TRUE(detail);
  ASSERT_TRUE(waitForLines(kFailed, 1)) << testing::PrintToString(log.lines());
  EXPECT_EQ(linesStartingWith(kFailed), std::vector<std::string>{std::string(kFailed) + GetParam().reason});
  EXPECT_TRUE(linesStartingWith(kReceived).empty());
  EXPECT_TRUE(detail->adBanner()->webView()->isHidden()) << "no ad is shown";
  EXPECT_EQ(detail->textScrollView()->frame().size.height, 568 - 64 - 50) << "the strip stays reserved";
}

const char* const kInvalidRequest =
    "Request Error: Invalid ad request parameter(s). Check the Xcode console for details.";
const char* const kNoFill = "Request Error: No ad to show.";
const char* const kNetworkError = "Request Error: A network error occurred.";
const char* const kServerError = "Request Error: Server error processing the request.";

AdServer::PageScript pageAnswering(AdServer::PageAnswer answer) {
  AdServer::PageScript script;
  script.answer = answer;
  return script;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, BannerFailureRoad,
    testing::Values(
        FailureRoad{"BadRequestStatus", [](AdServer& s) { s.setAdResponse(AdServer::status(400)); }, kInvalidRequest},
        FailureRoad{"NotFoundStatus", [](AdServer& s) { s.setAdResponse(AdServer::status(404)); }, kServerError},
        FailureRoad{"ServerErrorStatus", [](AdServer& s) { s.setAdResponse(AdServer::status(503)); }, kServerError},
        FailureRoad{"EmptyBody", [](AdServer& s) { s.setAdResponse(AdServer::emptyBody()); }, kNoFill},
        FailureRoad{"BrokenConnection", [](AdServer& s) { s.setAdResponse(AdServer::brokenConnection()); },
                    kNetworkError},
        FailureRoad{"BodyCutShort", [](AdServer& s) { s.setAdResponse(AdServer::cutShort(AdServer::htmlAd())); },
                    kNetworkError},
        FailureRoad{"PageCalledTheRequestInvalid",
                    [](AdServer& s) { s.setPageScript(pageAnswering(AdServer::PageAnswer::InvalidRequest)); },
                    kInvalidRequest},
        FailureRoad{"PageAnsweredWithErrors",
                    [](AdServer& s) { s.setPageScript(pageAnswering(AdServer::PageAnswer::Errors)); },
                    kInvalidRequest},
        // A missing page loads as the server's error page, which never
        // answers either. Both are ended by the client's own time limit,
        // which road tests otherwise lengthen for a slowly starting web
        // engine.
        FailureRoad{"PageMissing",
                    [](AdServer& s) {
                      s.setSDKCorePageResponse(AdServer::status(404));
                      useTheDefaultSDKCoreRequestTimeLimit();
                    },
                    kNetworkError},
        FailureRoad{"PageNeverAnswers",
                    [](AdServer& s) {
                      s.setPageScript(pageAnswering(AdServer::PageAnswer::Silent));
                      useTheDefaultSDKCoreRequestTimeLimit();
                    },
                    kNetworkError}),
    [](const testing::TestParamInfo<FailureRoad>& info) { return std::string(info.param.name); });

TEST_F(BannerRoad, ARejectedRequestAlsoTellsThePublisherWhy) {
  adServer.setAdResponse(AdServer::status(400));
  launch();
  ASSERT_TRUE(openArticle());
  ASSERT_TRUE(waitForLines(kFailed, 1));
  EXPECT_TRUE(log.contains("<Orvane> Server rejected ad parameters. Typically this is because the ad unit ID is incorrect."));
}

TEST_F(BannerRoad, LeavingTheArticleBeforeTheAdArrivesTellsNoOne) {
  adServer.setAdResponse(AdServer::slow(AdServer::htmlAd(), 1500));
  launch();
  const std::size_t adsBefore = requestsTo(AdServer::kAdPath);
  std::weak_ptr<DetailViewController> detail = openArticle();
  ASSERT_TRUE(detail.lock());
  ASSERT_TRUE(runMainLoopUntil([&] { return requestsTo(AdServer::kAdPath) > adsBefore; }, kRoadTimeout))
      << "the request is under way";
  tapBackButton();
  ASSERT_TRUE(runMainLoopUntil([&] { return detail.expired(); }));
  runMainLoopFor(2.5);
  EXPECT_TRUE(linesStartingWith(kReceived).empty());
  EXPECT_TRUE(linesStartingWith(kFailed).empty());
}

// The application's web processes end while an article shows its banner,
// as a crash or the system's memory killer ends them: that banner shows a
// new ad, whose ad URL the SDK-core page loaded anew builds when the old
// one ended with the ad; the articles read after it show their banners
// from that page, and nothing fails.
TEST_F(BannerRoad, AfterTheWebProcessesEndedTheNextArticlesBannersLoad) {
  launch();
  ASSERT_TRUE(openArticle());
  ASSERT_TRUE(waitForLines(kReceived, 1)) << testing::PrintToString(log.lines());
  const std::size_t pagesBefore = requestsTo(AdServer::kSDKCorePagePath);
  ASSERT_GE(killWebProcesses(), 1u);
  // The reader's next tap comes long after the application heard of the
  // end: the page failed, or the banner's new ad has it loaded again.
  auto page = ORVSDKCoreController::sharedInstance()->activeSDKCoreWebView();
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        return page->state() == ORVSDKCoreWebViewStateFailed || requestsTo(AdServer::kSDKCorePagePath) > pagesBefore;
      },
      kRoadTimeout));
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return linesStartingWith(kReceived).size() + linesStartingWith(kFailed).size() == 2; }, kRoadTimeout))
      << testing::PrintToString(log.lines());
  const std::size_t failedAfterTheEnd = linesStartingWith(kFailed).size();
  EXPECT_EQ(failedAfterTheEnd, 0u) << testing::PrintToString(log.lines());

  for (std::size_t article = 2; article <= 3; ++article) {
    SCOPED_TRACE("article " + std::to_string(article));
    const std::size_t receivedBefore = linesStartingWith(kReceived).size();
    tapBackButton();
    ASSERT_EQ(navigation->topViewController(), menu);
    ASSERT_TRUE(openArticle());
    ASSERT_TRUE(waitForLines(kReceived, receivedBefore + 1))
        << "the SDK-core page's state " << page->state()
        << ", the log " << testing::PrintToString(log.lines());
  }
  EXPECT_EQ(linesStartingWith(kFailed).size(), failedAfterTheEnd) << testing::PrintToString(log.lines());
  EXPECT_EQ(requestsTo(AdServer::kSDKCorePagePath), pagesBefore + 1) << "the page is loaded again, once";
}

// The web processes end while the article's banner waits for the SDK-core
// page to build its ad URL: the banner does not fail with the page. Its
// URL is built by the page loaded anew, well before its request's time is
// up, and the banner shows its ad; the next article's banner loads.
TEST_F(BannerRoad, ABannerWhosePageEndedWhileBuildingItsURLGetsItFromThePageLoadedAgain) {
  // Far beyond the wait below: only the page loaded anew can answer in time.
  letSDKCoreRequestsWait(10 * kRoadTimeout);
  adServer.setPageScript(pageAnswering(AdServer::PageAnswer::Silent));
  launch();
  ASSERT_TRUE(openArticle());
  auto controller = ORVSDKCoreController::sharedInstance();
  ASSERT_TRUE(runMainLoopUntil([&] { return !controller->pendingBuildAdURLDelegates().empty(); }, kRoadTimeout))
      << "the page builds the banner's URL";

  adServer.setPageScript(AdServer::PageScript{});
  ASSERT_GE(killWebProcesses(), 1u);
  ASSERT_TRUE(waitForLines(kReceived, 1)) << testing::PrintToString(log.lines());
  EXPECT_TRUE(linesStartingWith(kFailed).empty()) << testing::PrintToString(log.lines());

  tapBackButton();
  ASSERT_EQ(navigation->topViewController(), menu);
  ASSERT_TRUE(openArticle());
  ASSERT_TRUE(waitForLines(kReceived, 2)) << testing::PrintToString(log.lines());
  EXPECT_TRUE(linesStartingWith(kFailed).empty()) << testing::PrintToString(log.lines());
}

}  // namespace
