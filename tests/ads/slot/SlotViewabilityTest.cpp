// The slot's viewability reporting against the loopback ad server's own
// SDK-core pages: which ads are measured, what each update carries, and how
// the runs of two ads in a row follow each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "platform/foundation/NSDate.h"
#include "tests/ads/slot/SlotRoadTestSupport.h"
#include "tests/ads/slot/ViewabilityScene.h"

namespace {

constexpr const char* kActiveViewConfiguration = R"({"id":"loop-1","qid":"q"})";

class SlotViewability : public ::testing::Test {
 protected:
  void SetUp() override {
    slot = bannerSlotOwnedBy(owner);
    slot->webView()->setFrame(CGRectMake(0, 400, 320, 50));
  }
  void TearDown() override {
    // The monitor holds the slot as its delegate until reporting ends.
    slot->finishActiveViewReporting();
  }

  void showInWindow() { scene.rootView()->addSubview(slot->webView()); }

  // Loads a ready-made ad and waits for the owner to hear it finished.
  bool loadAd(const Headers& headers, bool mraid = false) {
    const std::size_t finishedBefore = finishedCount();
    slot->loadRequestAutoRefresh(readyMadeAdRequest("<html><body>ad</body></html>", headers), false);
    // As the MRAID script interceptor does when it serves the script to the
    // page that is loading.
    if (mraid) slot->willLoadMRAIDAd();
    return runMainLoopUntil([&] { return finishedCount() > finishedBefore; }, kViewabilityDeadline);
  }
  std::size_t finishedCount() const {
    return std::count_if(owner->events.begin(), owner->events.end(), [](const auto& e) { return e.name == "finished"; });
  }

  ViewabilityScene scene;
  std::shared_ptr<SlotRoadOwner> owner = std::make_shared<SlotRoadOwner>();
  std::shared_ptr<ORVSlot> slot;
};

TEST_F(SlotViewability, OnlyAdsThatAskForItAreMeasured) {
  const struct {
    const char* name;
    Headers headers;
    bool mraid;
    bool measured;
  } cases[] = {
      {"plain ad", {}, false, false},
      {"swipe configuration without a product", {{"X-Orma-Swipe-To-View-Controller", R"({"swipeable_rectangles":[]})"}},
       false, false},
      {"active-view configuration", {{"X-Orma-ActiveView", kActiveViewConfiguration}}, false, true},
      {"MRAID-enabled", {}, true, true},
      {"swipe to a store product", {{"X-Orma-Swipe-To-View-Controller", R"({"app_store_product_id":364709193})"}},
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(loadAd(c.headers, c.mraid));
    EXPECT_EQ(slot->canEnableActiveViewMonitoring(), c.measured);
    EXPECT_EQ(slot->activeViewMonitor() != nullptr, c.measured);
    EXPECT_EQ(slot->SDKCoreWebView() != nullptr, c.measured);
    slot->finishActiveViewReporting();
    EXPECT_EQ(slot->activeViewMonitor(), nullptr);
    EXPECT_EQ(slot->SDKCoreWebView(), nullptr);
  }
}

TEST_F(SlotViewability, APlainAdBorrowsNoPageAndFinishingItSendsNothing) {
  showInWindow();
  const auto cachedBefore = scene.controller->activeViewSDKCoreWebViews();
  ASSERT_TRUE(loadAd({}));
  slot->finishActiveViewReporting();
  ASSERT_TRUE(drainMainQueue());
  EXPECT_TRUE(scene.ads.server.requestsTo(AdServer::kSDKCorePagePath).empty());
  EXPECT_TRUE(scene.ads.server.activeViewUpdates().empty());
  EXPECT_EQ(scene.controller->activeViewSDKCoreWebViews(), cachedBefore);
}

TEST_F(SlotViewability, NoIntervalsFromTheServerMeanNoMonitorAndNoPage) {
  scene.controller->setActiveViewMonitorRefreshIntervals(nullptr);
  ASSERT_TRUE(loadAd({{"X-Orma-ActiveView", kActiveViewConfiguration}}));
  EXPECT_EQ(slot->activeViewMonitor(), nullptr);
  EXPECT_EQ(slot->SDKCoreWebView(), nullptr);
  EXPECT_EQ(slot->activeViewMonitorSequenceNumber(), 0u);
}

TEST_F(SlotViewability, EachUpdateDescribesTheAdInItsWindow) {
  showInWindow();
  ASSERT_TRUE(loadAd({{"X-Orma-ActiveView", kActiveViewConfiguration}}));
  ASSERT_TRUE(runMainLoopUntil([&] { return hasUnit(scene.ads.server, 1, false); }, kViewabilityDeadline));

  const ReceivedUnit unit = receivedUnits(scene.ads.server).front();
  auto keys = unit.unit->allKeys()->sortedArrayUsingComparator(
      [](const id& a, const id& b) { return a->description().compare(b->description()) < 0 ? NSOrderedAscending : NSOrderedDescending; });
  EXPECT_EQ(keys->componentsJoinedByString(","),
            "activeViewJSON,adBox,adFormat,globalVisibleBox,hashCode,isSubViewOfVisibleWindow,isVisible,ormaVersion,"
            "timestamp,viewBox");
  // The flags are text, not JSON truth values.
  EXPECT_EQ(unit.text("isVisible"), "1");
  EXPECT_EQ(unit.text("isSubViewOfVisibleWindow"), "1");
  EXPECT_EQ(unit.text("adFormat"), "banner_mb");
  EXPECT_EQ(unit.text("ormaVersion"), ORVRequest::sdkVersion());
  EXPECT_EQ(unit.hashCode(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<NSNumber>(unit.value("timestamp")));
  auto configuration = std::dynamic_pointer_cast<NSDictionary>(unit.value("activeViewJSON"));
  ASSERT_TRUE(configuration);
  EXPECT_EQ(configuration->objectForKey("id")->description(), "loop-1");
  const struct {
    const char* box;
    double top, bottom, left, right;
  } boxes[] = {
      {"adBox", 400, 450, 0, 320},
      {"globalVisibleBox", 400, 450, 0, 320},
      {"viewBox", 0, 480, 0, 320},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.box);
    EXPECT_EQ(unit.box(b.box, "top"), b.top);
    EXPECT_EQ(unit.box(b.box, "bottom"), b.bottom);
    EXPECT_EQ(unit.box(b.box, "left"), b.left);
    EXPECT_EQ(unit.box(b.box, "right"), b.right);
  }
}

// Each run carries the next sequence number, and the first ends with its
// unloaded update before the second run's first update.
TEST_F(SlotViewability, TwoAdsInARowReportAsTwoRunsOneAfterTheOther) {
  showInWindow();
  const Headers measured = {{"X-Orma-ActiveView", kActiveViewConfiguration}};
  ASSERT_TRUE(loadAd(measured));
  ASSERT_TRUE(runMainLoopUntil([&] { return hasUnit(scene.ads.server, 1, false); }, kViewabilityDeadline));
  std::weak_ptr<ORVSDKCoreWebView> firstPage = slot->SDKCoreWebView();

  ASSERT_TRUE(loadAd(measured));
  EXPECT_NE(slot->SDKCoreWebView(), firstPage.lock());
  ASSERT_TRUE(runMainLoopUntil([&] { return hasUnit(scene.ads.server, 2, false); }, kViewabilityDeadline));
  slot->finishActiveViewReporting();
  ASSERT_TRUE(runMainLoopUntil([&] { return hasUnit(scene.ads.server, 2, true); }, kViewabilityDeadline));

  std::string runs;  // one letter per update: the run's number, "u" after an unloaded one
  for (const auto& unit : receivedUnits(scene.ads.server)) {
    runs += std::to_string(unit.hashCode()) + (unit.unloaded() ? "u" : "") + " ";
  }
  // Any number of samples per run, then exactly one unloaded update.
  EXPECT_TRUE(std::regex_match(runs, std::regex("(1 )+1u (2 )+2u "))) << runs;
}

TEST_F(SlotViewability, UpdatesAreScriptCallsWithCompactJSON) {
  EXPECT_EQ(ORVSlot::activeViewJSCommandWithParams(nullptr), std::nullopt);
  // A value that JSON cannot hold gives no call at all.
  EXPECT_EQ(ORVSlot::activeViewJSCommandWithParams(
                NSDictionary::withStringKeys({{"when", NSDate::dateWithTimeIntervalSince1970(0)}})),
            std::nullopt);
  auto command = ORVSlot::activeViewJSCommandWithParams(
      NSDictionary::withStringKeys({{"units", NSArray::arrayWithObjects({NSDictionary::withStringKeys(
                                                  {{"isVisible", NSStr("1")}})})}}));
  ASSERT_TRUE(command);
  EXPECT_EQ(*command, R"(ORMA_updateActiveView({"units":[{"isVisible":"1"}]}))");
}

TEST(SlotViewabilityBoxes, RectanglesAreStandardizedFirst) {
  const struct {
    CGRect rectangle;
    double top, bottom, left, right;
  } cases[] = {
      {CGRectMake(100, 5, -20, 10), 5, 15, 80, 100},
      {CGRectMake(10, 60, 30, -50), 10, 60, 10, 40},
      {CGRectMake(0, 400, 320, 50), 400, 450, 0, 320},
      {CGRectZero, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto box = ORVSlot::dictionaryForBounds(c.rectangle);
    auto side = [&](const char* name) { return std::dynamic_pointer_cast<NSNumber>(box->objectForKey(name))->doubleValue(); };
    EXPECT_EQ(box->count(), 4u);
    EXPECT_EQ(side("top"), c.top);
    EXPECT_EQ(side("bottom"), c.bottom);
    EXPECT_EQ(side("left"), c.left);
    EXPECT_EQ(side("right"), c.right);
  }
}

// The update from a monitor's sample, for the slot's kind of ad and for the
// last update of a run.
TEST(SlotViewabilityParameters, FlagsFormatAndUnloadMarkFollowTheSampleAndTheSlot) {
  auto hidden = std::make_shared<UIView>(CGRectMake(0, 0, 320, 50));  // in no window: nothing visible
  auto monitor = ORVActiveViewMonitor::initWithView(hidden, ViewabilityScene::intervalsOf({1}));
  monitor->sample();
  const struct {
    bool interstitial;
    bool unloaded;
    const char* format;
  } cases[] = {
      {false, false, "banner_mb"},
      {true, false, "interstitial_mb"},
      {false, true, "banner_mb"},
  };
  for (const auto& c : cases) {
    auto slot = ORVSlot::init();
    if (!c.interstitial) slot->setAdTypeAndReloadRequest(ORVAdType::bannerAdTypeForSize(kORVAdSizeBanner), false);
    auto units = std::dynamic_pointer_cast<NSArray>(slot->activeViewParameters(*monitor, c.unloaded)->objectForKey("units"));
    ASSERT_TRUE(units);
    ASSERT_EQ(units->count(), 1u);
    ReceivedUnit unit{std::dynamic_pointer_cast<NSDictionary>(units->objectAtIndex(0))};
    EXPECT_EQ(unit.text("adFormat"), c.format);
    EXPECT_EQ(unit.text("isVisible"), "0");
    EXPECT_EQ(unit.text("isSubViewOfVisibleWindow"), "0");
    EXPECT_EQ(unit.unloaded(), c.unloaded);
    EXPECT_EQ(unit.value("doneReasonCode") != nullptr, c.unloaded);
    // No ad, so no configuration to pass on.
    EXPECT_EQ(unit.value("activeViewJSON"), nullptr);
    EXPECT_EQ(unit.hashCode(), 0u);
  }
}

}  // namespace
