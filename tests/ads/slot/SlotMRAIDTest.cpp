// What an MRAID creative in the slot's web view hears from its container:
// the start-up events in their order, visibility and screen changes only
// for an MRAID-enabled slot, and device orientation followed in balance.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/UIDevice.h"
#include "tests/ads/slot/SlotRoadTestSupport.h"
#include "tests/ads/slot/ViewabilityScene.h"
#include "tests/support/ui/URLOpening.h"

namespace {

// Writes down every event the page receives as "name {sorted payload}".
constexpr const char* kRecordingCreative =
    "<html><body><script>window.events = [];"
    "function ORMA_ReceiveMessage(name, payload) {"
    "  var text = payload === undefined ? '' : JSON.stringify(payload, Object.keys(payload).sort());"
    "  window.events.push(name + ' ' + text);"
    "}</script></body></html>";

// The events the tests compare. Whatever else the page hears is recorded there too, but filtered
// out by `pageEvents`.
constexpr const char* kMRAIDEvents[] = {"onReadyEventReceived", "onAdVisibilityChanged", "onScreenInfoChanged",
                                        "onDeviceFeaturesReceived"};

// Puts a banner slot into a scene with a real view tree, loads a creative that records its events,
// and reads them back from the page. Tests that look for an event that must not come send a ready
// event as a marker and check what arrived before it.
class SlotMRAID : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without sampling intervals no SDK-core page reports visibility into
    // the creative on its own.
    scene.controller->setActiveViewMonitorRefreshIntervals(nullptr);
    slot = bannerSlotOwnedBy(owner);
    // The 300 by 50 size returns as width and height in the expected screen events, and the
    // position as the bounds of the creative.
    slot->webView()->setFrame(CGRectMake(10, 400, 300, 50));
    scene.rootView()->addSubview(slot->webView());
  }
  void TearDown() override {
    // Reporting is ended while the slot and its scene still exist. The orientation belongs to the
    // one device of the process, so it is put back for the next test.
    slot->finishActiveViewReporting();
    UIDevice::currentDevice()->setOrientation(UIDeviceOrientationPortrait);
  }

  // Loads the recording page and returns true once the owner has been told it finished. A timeout
  // or a different last event gives false.
  bool loadCreative(bool mraid) {
    // Without this, the "finished" of an earlier load would end the wait at once.
    owner->events.clear();
    slot->loadRequestAutoRefresh(readyMadeAdRequest(kRecordingCreative), false);
    // As the MRAID script interceptor does when the loading page asks for
    // the script.
    if (mraid) slot->willLoadMRAIDAd();
    // The order of the two conditions matters: after a timeout the list is empty, and `back()`
    // must not be reached.
    return runMainLoopUntil([&] { return !owner->events.empty(); }, kViewabilityDeadline) &&
           owner->events.back().name == "finished";
  }

  // The MRAID events the page received, once it has received `readyCount`
  // ready events (sent last by start-up, and used as a marker after it).
  std::vector<std::string> eventsAfterReady(std::size_t readyCount) {
    // Filled anew on each pass and returned even after a timeout, so a failed comparison shows
    // what the page did receive.
    std::vector<std::string> events;
    runMainLoopUntil(
        [&] {
          // The trailing space belongs to the recorded text: the page writes name, space, payload,
          // and this event has no payload.
          events = pageEvents();
          return std::count(events.begin(), events.end(), "onReadyEventReceived ") >=
                 static_cast<std::ptrdiff_t>(readyCount);
        },
        kViewabilityDeadline);
    return events;
  }
  std::vector<std::string> pageEvents() {
    // The page's array is fetched as JSON text. A page that gives no readable array counts as
    // having heard nothing, so polling simply goes on.
    auto list = std::dynamic_pointer_cast<NSArray>(NSJSONSerialization::JSONObjectWithData(
        *NSData::dataWithString(slot->webView()->stringByEvaluatingJavaScriptFromString("JSON.stringify(window.events)"))));
    std::vector<std::string> events;
    if (!list) return events;
    for (const auto& entry : *list) {
      const std::string text = entry->description();
      for (const char* name : kMRAIDEvents) {
        // The space after the name makes it match as a whole word, not as the start of a longer
        // name.
        if (text.rfind(std::string(name) + " ", 0) == 0) events.push_back(text);
      }
    }
    return events;
  }

  ViewabilityScene scene;
  std::shared_ptr<SlotRoadOwner> owner = std::make_shared<SlotRoadOwner>();
  std::shared_ptr<ORVSlot> slot;
};

TEST_F(SlotMRAID, StartUpTellsScreenThenFeaturesThenReady) {
  // Set before the load because the features are reported during start-up. "sms" is openable and
  // "tel" is not, which gives true and false in the expected event.
  setOpenableURLSchemes({"http", "https", "sms"});
  ASSERT_TRUE(loadCreative(true));
  const auto events = eventsAfterReady(1);
  // The openable schemes outlast this test, so they are restored as soon as the events have been
  // read.
  setOpenableURLSchemes({"http", "https"});
  EXPECT_EQ(events, (std::vector<std::string>{
                        R"(onScreenInfoChanged {"height":50,"isOrientationLandscape":"0","width":300})",
                        R"(onDeviceFeaturesReceived {"calendar":false,"inlineVideo":true,"sms":true,"storePicture":false,"tel":false})",
                        "onReadyEventReceived ",
                    }));
  EXPECT_TRUE(slot->isListeningToDeviceOrientationChangeEvent());
  EXPECT_TRUE(CGRectEqualToRect(slot->creativeViewBounds(), CGRectMake(10, 400, 300, 50)));
}

TEST_F(SlotMRAID, VisibilityAndScreenReachOnlyAnMRAIDCreative) {
  for (bool mraid : {false, true}) {
    SCOPED_TRACE(mraid ? "MRAID" : "not MRAID");
    ASSERT_TRUE(loadCreative(mraid));
    slot->notifyMRAIDCreativeWithVisibility(true);
    slot->notifyMRAIDCreativeWithVisibility(false);
    slot->notifyOrientationToMRAIDCreative();
    // Sent to the creative with or without MRAID, which makes it usable as a marker: events sent
    // before it would have been recorded before it.
    slot->SDKDidBecomeReady();
    // Start-up sends three events to an MRAID creative and none to another.
    const std::size_t startUp = mraid ? 3 : 0;
    // An MRAID creative already got one ready event at start-up, so its marker is the second. For
    // the other creative it is the first.
    auto events = eventsAfterReady(mraid ? 2 : 1);
    // Erasing more events than the list holds would be undefined behaviour, so the length is
    // checked first.
    ASSERT_GE(events.size(), startUp);
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(startUp));
    if (mraid) {
      EXPECT_EQ(events, (std::vector<std::string>{
                            R"(onAdVisibilityChanged {"visible":"1"})",
                            R"(onAdVisibilityChanged {"visible":"0"})",
                            R"(onScreenInfoChanged {"height":50,"isOrientationLandscape":"0","width":300})",
                            "onReadyEventReceived ",
                        }));
    } else {
      EXPECT_EQ(events, (std::vector<std::string>{"onReadyEventReceived "}));
    }
  }
}

// The ad's own SDK-core page judges visibility from the samples it gets; its
// verdict reaches the MRAID creative through the slot.
TEST_F(SlotMRAID, VisibilityReportedByTheAdsSDKCorePageReachesTheCreative) {
  // SetUp removed the sampling intervals. They have to be back before the load for the ad's
  // SDK-core page to take samples.
  scene.controller->setActiveViewMonitorRefreshIntervals(ViewabilityScene::intervalsOf({0.2, 0.5, 1}));
  ASSERT_TRUE(loadCreative(true));
  ASSERT_TRUE(slot->SDKCoreWebView());
  // The slot observes the core page's web view, and this is the link by which the verdict gets to
  // the creative.
  EXPECT_EQ(slot->SDKCoreWebView()->webView()->activeViewObserver(), slot);
  std::vector<std::string> events;
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        events = pageEvents();
        // Waits until a visible verdict is among the events, since other verdicts may come before
        // it.
        return std::count(events.begin(), events.end(), R"(onAdVisibilityChanged {"visible":"1"})") > 0;
      },
      kViewabilityDeadline))
      << "the creative heard " << testing::PrintToString(events) << "; the ad's SDK-core page is in state "
      << (slot->SDKCoreWebView() ? std::to_string(slot->SDKCoreWebView()->state()) : std::string("(gone)"));
}

TEST_F(SlotMRAID, OnlyARotationThatMovesTheCreativeSendsItsScreen) {
  ASSERT_TRUE(loadCreative(true));
  ASSERT_EQ(eventsAfterReady(1).size(), 3u);
  auto device = UIDevice::currentDevice();

  device->setOrientation(UIDeviceOrientationLandscapeLeft);  // the web view stays where it was
  // The marker again: once the second ready event is there, a screen event caused by the rotation
  // would be in the list too.
  slot->SDKDidBecomeReady();
  auto events = eventsAfterReady(2);
  // The one screen event is the one from start-up; turning the device while the creative keeps its
  // place adds none.
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& e) { return e.rfind("onScreenInfoChanged", 0) == 0; }),
            1);

  // The frame is changed before the device turns, because the move is noticed when the orientation
  // changes.
  slot->webView()->setFrame(CGRectMake(0, 0, 480, 32));
  device->setOrientation(UIDeviceOrientationPortrait);
  slot->SDKDidBecomeReady();
  events = eventsAfterReady(3);
  // The last two events should be the new screen and the third ready marker, so the screen event
  // is the last but one.
  ASSERT_GE(events.size(), 2u);
  // The page sorts the payload's keys, so the height comes first. The orientation flag stands
  // between it and the width, which is therefore looked for separately.
  EXPECT_EQ(events[events.size() - 2].rfind(R"(onScreenInfoChanged {"height":32,)", 0), 0u) << events[events.size() - 2];
  EXPECT_NE(events[events.size() - 2].find(R"("width":480)"), std::string::npos);
}

TEST_F(SlotMRAID, ListeningToOrientationStaysBalanced) {
  auto device = UIDevice::currentDevice();
  int heldElsewhere = 0;
  // Requests for orientation notices are counted by the device, and others may hold some. They are
  // all ended here and counted, so the checks start from zero, and the last line of the test gives
  // them back.
  while (device->isGeneratingDeviceOrientationNotifications()) {
    device->endGeneratingDeviceOrientationNotifications();
    ++heldElsewhere;
  }
  ASSERT_TRUE(loadCreative(true));
  EXPECT_TRUE(device->isGeneratingDeviceOrientationNotifications());
  slot->beginListeningToDeviceOrientationChangeEvent();  // already listening: no second request
  device->beginGeneratingDeviceOrientationNotifications();  // the test's own request
  // The slot's request and the test's own make two. The first unload leaves one; the second must
  // leave it alone, or the device would stop although the test still asks for notices. The test's
  // own end then brings the count to zero.
  slot->didUnloadMRAIDAd();
  slot->didUnloadMRAIDAd();  // ends nothing more
  EXPECT_FALSE(slot->isListeningToDeviceOrientationChangeEvent());
  EXPECT_TRUE(device->isGeneratingDeviceOrientationNotifications());
  device->endGeneratingDeviceOrientationNotifications();
  EXPECT_FALSE(device->isGeneratingDeviceOrientationNotifications());
  for (int i = 0; i < heldElsewhere; ++i) device->beginGeneratingDeviceOrientationNotifications();
}

TEST_F(SlotMRAID, ResettingOrReleasingTheSlotStopsFollowingOrientation) {
  auto device = UIDevice::currentDevice();
  // Two ways to stop using an MRAID creative without its unload call; both have to give back the
  // slot's request to the device.
  for (bool release : {false, true}) {
    SCOPED_TRACE(release ? "release" : "reset");
    while (device->isGeneratingDeviceOrientationNotifications()) device->endGeneratingDeviceOrientationNotifications();
    ASSERT_TRUE(loadCreative(true));
    ASSERT_TRUE(device->isGeneratingDeviceOrientationNotifications());
    if (release) {
      slot->finishActiveViewReporting();  // as its owner does when it goes
      std::weak_ptr<ORVSlot> gone = slot;
      // Assigning the new slot drops the last reference to the old one, and TearDown still finds a
      // slot to work on.
      slot = bannerSlotOwnedBy(owner);
      ASSERT_TRUE(gone.expired());
    } else {
      slot->resetRequestState();
      EXPECT_FALSE(slot->isListeningToDeviceOrientationChangeEvent());
    }
    // The count was brought to zero before the load, so any request left now would be one the slot
    // did not end.
    EXPECT_FALSE(device->isGeneratingDeviceOrientationNotifications());
  }
}

}  // namespace
