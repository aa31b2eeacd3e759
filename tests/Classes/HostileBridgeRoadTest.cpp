// Creatives that abuse the bridge between the page and the application,
// served into the real application's banner by the loopback ad server and
// met as a person meets them, with taps on the window: handlers of the
// client's calls that keep the page busy for seconds, floods of screens,
// of large and many messages, opens that open nothing, a frame the page
// sandboxed, a log line with line breaks. The application keeps answering,
// shows at most one screen, counts no click without an open and writes one
// log line per message.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ads/screens/ORVBrowserViewController.h"
#include "ads/screens/ORVPublisherToolbarController.h"
#include "ads/slot/ORVSlot.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/Classes/BannerAdRoadFixture.h"
#include "tests/support/HeldMemory.h"
#include "tests/support/ui/AccessibleElements.h"
#include "tests/support/ui/URLOpening.h"
#include "tests/support/web/WebProcessEnding.h"

namespace {

class HostileBridgeRoad : public MRAIDBannerAdRoad {
 protected:
  std::size_t creativeReports(const std::string& text) const {
    std::size_t found = 0;
    for (const auto& request : adServer.requestsTo(AdServer::kCreativeReportPath)) {
      found += request.target.find(text) != std::string::npos;
    }
    return found;
  }
  // The value the creative last reported under the name.
  std::string reported(const std::string& name) const {
    std::string value;
    for (const auto& request : adServer.requestsTo(AdServer::kCreativeReportPath)) {
      const auto at = request.target.find(name + "=");
      if (at != std::string::npos) value = request.target.substr(at + name.size() + 1);
    }
    return value;
  }
  std::size_t logLinesWith(const std::string& text) const {
    std::size_t found = 0;
    for (const auto& line : log.lines()) found += line.find(text) != std::string::npos;
    return found;
  }
  std::size_t requestsFor(const std::string& path, const std::string& text = "") const {
    std::size_t found = 0;
    for (const auto& request : adServer.requestsTo(path)) found += request.target.find(text) != std::string::npos;
    return found;
  }
  void protectAds() {
    AdServer::PageScript protectedAds;
    protectedAds.autoClickProtection = true;
    adServer.setPageScript(protectedAds);
  }
  void TearDown() override {
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("QuorlinCanSendMail");
    MRAIDBannerAdRoad::TearDown();
  }
  // Set by the tests that watch what leaves the application.
  std::optional<RecordedURLOpens> opens;
  TemporaryResources resources{shippedResourcesPath()};
};

// Each of its pages keeps busy for seconds with the window's orientation
// change that its finished load brings, and with every reply it gets; the
// page tells its server as each spell ends, before it can answer anyone.
// The banner tells the article that it loaded while its page is still busy,
// and the person leaves the article and opens the next at once.
TEST_F(HostileBridgeRoad, APageBusyWithTheClientsCallsHoldsNothingUp) {
  adServer.setAdResponse(AdServer::htmlAd("hostile-busy-handlers.html"));
  launch();
  for (long row : {0, 1}) {
    SCOPED_TRACE("article " + std::to_string(row));
    const std::size_t received = logLinesWith(kReceived);
    const std::size_t spellsEnded = creativeReports("busy=end");
    tapRow(menu->tableView(), row);
    ASSERT_NE(navigation->topViewController(), menu);
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return logLinesWith(kReceived) > received || creativeReports("busy=end") > spellsEnded; },
        kRoadTimeout));
    EXPECT_GT(logLinesWith(kReceived), received) << "the banner loaded";
    EXPECT_EQ(creativeReports("busy=end"), spellsEnded) << "the article heard of its banner only after the page's spell";
    tapBackButton();
    EXPECT_EQ(navigation->topViewController(), menu);
  }
}

// Bursts of messages from hidden frames ask for 1,200 web-app screens and
// in-app browsers in three seconds, without a touch: the first comes up, the
// rest build nothing, and the person closes the one screen and leaves.
TEST_F(HostileBridgeRoad, AFloodOfScreensLeavesOneScreenAndTheApplicationRunning) {
  ASSERT_NO_FATAL_FAILURE(openArticleWithCreative("hostile-screen-flood.html"));
  // The page's last message reaches the bridge after all its opens: on a
  // slow machine the opens of the last bursts still arrive seconds after
  // the page sent them, and one arriving after the close below would bring
  // up a screen again, as the page asked.
  ASSERT_TRUE(runMainLoopUntil([&] { return logLinesWith("Flood over after 1200 opens") > 0; }, kRoadTimeout));
  settle();
  auto screen = shownOverTheApp();
  ASSERT_TRUE(screen) << "the first screen came up";
  EXPECT_FALSE(screen->presentedViewController()) << "no screen over the screen";
  // The banner's, the SDK-core page's, the screen's and a few kept for reuse.
  EXPECT_LE(webProcessIds().size(), 8u);
  EXPECT_EQ(requestsFor(AdServer::kClickPath), 1u) << "one click for the one screen";
  EXPECT_LE(requestsFor(AdServer::kLandingPath), 1u) << "no page of a refused screen loads";

  ASSERT_NO_FATAL_FAILURE(closeShownScreen());
  tapBackButton();
  EXPECT_EQ(navigation->topViewController(), menu);
}

// With the ads protected against clicks nobody made, a creative that asks
// for the publisher's toolbar by itself gets nothing, and its SDK-core page
// hears what was blocked; a person's tap on the banner brings the toolbar.
TEST_F(HostileBridgeRoad, ThePublisherToolbarNeedsATouchWhereTheAdsAreProtected) {
  protectAds();
  ORVServerHosts::setAdScriptHost(adServer.host());
  ASSERT_NO_FATAL_FAILURE(openArticleWithCreative("hostile-toolbar-without-touch.html"));
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        return creativeReports("toolbar=asked-untouched") > 0 && requestsFor(AdServer::kNavigationBlockedPath) > 0;
      },
      kRoadTimeout));
  runMainLoopFor(0.5);
  settle();
  EXPECT_FALSE(shownOverTheApp()) << "no toolbar without a touch";

  tapBanner();
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return std::dynamic_pointer_cast<ORVPublisherToolbarController>(shownOverTheApp()) != nullptr; },
      kRoadTimeout));
  settle();
  ASSERT_NO_FATAL_FAILURE(closeShownScreen());
}

// Opens of a script address, a local file, an inline document and a mail
// that cannot be sent open nothing, and no click is counted for them; the
// tap's landing page counts once, and the creative's second landing page,
// asked for while the browser is up, neither loads nor counts.
TEST_F(HostileBridgeRoad, NothingIsCountedWhenNothingOpened) {
  // As on a desktop with a program for each of them.
  opens.emplace(std::set<std::string>{"http", "https", "file", "javascript", "data", "mailto"});
  ASSERT_NO_FATAL_FAILURE(openArticleWithCreative("hostile-opens-nothing.html"));
  ASSERT_TRUE(runMainLoopUntil([&] { return creativeReports("opens=tried") > 0; }, kRoadTimeout));
  runMainLoopFor(1);
  settle();
  EXPECT_EQ(requestsFor(AdServer::kClickPath), 0u);
  EXPECT_TRUE(opens->opened.empty()) << testing::PrintToString(opens->opened);
  EXPECT_FALSE(shownOverTheApp());

  tapBanner();
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return std::dynamic_pointer_cast<ORVBrowserViewController>(shownOverTheApp()) != nullptr; }, kRoadTimeout));
  ASSERT_TRUE(runMainLoopUntil([&] { return creativeReports("second=asked") > 0; }, kRoadTimeout));
  runMainLoopFor(1);
  settle();
  EXPECT_EQ(requestsFor(AdServer::kClickPath), 1u);
  EXPECT_EQ(requestsFor(AdServer::kLandingPath, "opened=first"), 1u);
  EXPECT_EQ(requestsFor(AdServer::kLandingPath, "opened=second"), 0u);
  ASSERT_NO_FATAL_FAILURE(closeShownScreen());
}

// Questions about 20,000 addresses, app events of a megabyte of nested
// brackets, a question about 150 addresses and a message of 200 parameters
// are refused, each with a log line, and answer nothing; the creative's
// question about three addresses is answered. The person goes on to the
// next article, whose banner loads, and memory stays bounded.
TEST_F(HostileBridgeRoad, LargeAndManyMessagesAreRefusedAndTheApplicationGoesOn) {
  [[maybe_unused]] const long heldBefore = heldMegabytes();
  ASSERT_NO_FATAL_FAILURE(openArticleWithCreative("hostile-large-messages.html"));
  ASSERT_TRUE(runMainLoopUntil([&] { return creativeReports("answers=") > 0; }, kRoadTimeout));
  EXPECT_EQ(reported("answers"), "3") << "only the question about three addresses is answered";
  EXPECT_EQ(logLinesWith("bytes was refused"), 320u);
  EXPECT_EQ(logLinesWith("asked about 150 addresses at once and was not answered"), 1u);
  EXPECT_EQ(logLinesWith("with 200 parameters was refused"), 1u);

  adServer.setAdResponse(AdServer::htmlAd());
  tapBackButton();
  ASSERT_EQ(navigation->topViewController(), menu);
  const std::size_t received = logLinesWith(kReceived);
  tapRow(menu->tableView(), 1);
  ASSERT_TRUE(runMainLoopUntil([&] { return logLinesWith(kReceived) > received; }, kRoadTimeout));
#if !defined(__SANITIZE_ADDRESS__)
  // Bounded where the heap counted is the application's own: over this road
  // it grows 2 MB there, while the address sanitizer's count, which also
  // takes in what it intercepts for the libraries below, reached 306-312 MB.
  EXPECT_LT(heldMegabytes() - heldBefore, 300);
#endif
}

// A log message stays one line of the log, whole: its line break, NUL and
// right-to-left override are written as escapes.
TEST_F(HostileBridgeRoad, APagesLogMessageStaysOneLine) {
  ASSERT_NO_FATAL_FAILURE(openArticleWithCreative("hostile-forged-log.html"));
  ASSERT_TRUE(runMainLoopUntil([&] { return logLinesWith("Creative says hello") > 0; }, kRoadTimeout));
  std::vector<std::string> logged;
  for (const auto& line : log.lines()) {
    if (line.find("Creative says hello") != std::string::npos) logged.push_back(line);
  }
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "Creative says hello\\n<Orvane> Received ad successfully\\0hidden after NUL \\u202Eevil");
  EXPECT_EQ(logLinesWith(kReceived), 1u) << "the banner's own line only";
}

// A frame that the page sandboxed with scripts only (no popups, no top
// navigation) asks, without a touch, for the in-app browser, a web-app
// screen, the expanded ad, another application and a mail, through frames
// of its own and by navigating itself: nothing opens and nothing counts.
TEST_F(HostileBridgeRoad, AFrameSandboxedWithoutLeaveToOpenOpensNothing) {
  opens.emplace(std::set<std::string>{"http", "https", "unknown-scheme", "mailto"});
  NSUserDefaults::standardUserDefaults()->setBool(true, "QuorlinCanSendMail");
  ASSERT_NO_FATAL_FAILURE(openArticleWithCreative("hostile-sandboxed-frame.html"));
  ASSERT_TRUE(runMainLoopUntil([&] { return creativeReports("sandboxed=sent") > 0; }, kRoadTimeout));
  runMainLoopFor(1.5);
  settle();
  EXPECT_FALSE(shownOverTheApp());
  EXPECT_TRUE(opens->opened.empty()) << testing::PrintToString(opens->opened);
  EXPECT_EQ(requestsFor(AdServer::kClickPath), 0u);
  EXPECT_EQ(requestsFor(AdServer::kLandingPath), 0u);
}

}  // namespace
