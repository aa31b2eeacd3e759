/*
 * Hands omsg messages straight to three message handlers and checks what they do to a recording
 * slot or a fake web-app screen. No page is loaded: a test makes a request from the message's URL,
 * passes it on with the web view, and looks at the result right after the call, so the handlers
 * have to do their work within it. The app event and swipe handlers are given their slot when they
 * are made, while the web-app handler goes by the view controller set on the web view.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ads/web/ORVAdScreenProtocols.h"
#include "ads/web/ORVAppEventOMSGHandler.h"
#include "ads/web/ORVSwipeToViewControllerOMSGHandler.h"
#include "ads/web/ORVWebAppOMSGHandler.h"
#include "ads/web/ORVWebView.h"
#include "tests/ads/RecordingSlot.h"

namespace {

std::shared_ptr<NSURLRequest> slotMessage(const std::string& url) {
  return NSURLRequest::requestWithURL(NSURL::URLWithString(url));
}

// Derives from UIResponder so that it can be the web view's view controller, and from the protocol
// that sets it apart from a plain responder. One flag, presented, stands behind both viewDidAppear
// and isPresented, so the two cannot disagree.
class FakeSlotWebAppScreen : public UIResponder, public ORVWebAppScreenProtocol {
 public:
  std::shared_ptr<ORVSlotProtocol> adSlot() const override { return nullptr; }
  void relinquishScreen() override {}
  bool viewDidAppear() const override { return presented; }
  std::shared_ptr<ORVWebView> webView() const override { return nullptr; }
  bool useCustomClose() const override { return customClose; }
  void setUseCustomClose(bool value) override { customClose = value; }
  bool transparentInterstitial() const override { return transparent; }
  void setTransparentInterstitial(bool value) override { transparent = value; }
  std::shared_ptr<UIViewController> hostViewController() const override { return nullptr; }
  std::shared_ptr<ORVSlotProtocol> interstitialSlot() const override { return nullptr; }
  bool isPresented() const override { return presented; }
  bool customClose = false;
  bool transparent = false;
  bool presented = false;
};

class SlotMessagesTest : public testing::Test {
 protected:
  std::shared_ptr<ORVWebView> webView = ORVWebView::initWithFrame(CGRectMake(0, 0, 320, 50));
  std::shared_ptr<RecordingSlot> slot = std::make_shared<RecordingSlot>();
};

TEST_F(SlotMessagesTest, AppEventsNeedANameAndReachTheSlot) {
  auto handler = ORVAppEventOMSGHandler::initWithSlot(slot);
  // A message without a name is still taken, hence true, but gives no event: the list below holds
  // just the two named ones.
  EXPECT_TRUE(handler->handleRequestWebView(slotMessage("omsg://h/appEvent?info=lonely"), webView));
  handler->handleRequestWebView(slotMessage("omsg://h/appEvent?name=color"), webView);
  handler->handleRequestWebView(slotMessage("omsg://h/appEvent?name=color&info=red%20and%20blue"), webView);
  using Event = std::pair<std::string, std::optional<std::string>>;
  // A missing info arrives as nullopt, and a given one is percent-decoded: red%20and%20blue
  // becomes "red and blue".
  EXPECT_EQ(slot->appEvents, (std::vector<Event>{{"color", std::nullopt}, {"color", "red and blue"}}));

  // A slot that has gone away hears nothing, and nothing breaks.
  slot.reset();
  EXPECT_TRUE(handler->handleRequestWebView(slotMessage("omsg://h/appEvent?name=late"), webView));
}

TEST_F(SlotMessagesTest, SwipeDirectionAndDraggableComeFromTheMessage) {
  auto handler = ORVSwipeToViewControllerOMSGHandler::initWithSlot(slot);
  // Direction 1 stands for top_to_bottom and 2 for bottom_to_top. The match is case-sensitive, so
  // Top_To_Bottom gives 0, as a missing value does. For draggable, "1" counts as true and the word
  // "true" does not.
  struct Case {
    const char* query;
    long direction;
    bool draggable;
  };
  const Case cases[] = {
      {"swipe_direction=top_to_bottom&ad_draggable=1", 1, true},
      {"swipe_direction=bottom_to_top&ad_draggable=0", 2, false},
      {"swipe_direction=Top_To_Bottom&ad_draggable=true", 0, false},
      {"", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    handler->handleRequestWebView(slotMessage(std::string("omsg://h/enableSwipeToViewController?") + c.query), webView);
    EXPECT_EQ(slot->swipe, std::make_pair(c.direction, c.draggable));
  }
  // Four messages give four calls: an unknown or missing direction still enables the swipe.
  EXPECT_EQ(slot->count("enableSwipeToViewController"), 4);
  // The configuration is stored before the swipe is enabled, and cleared
  // after it is disabled.
  slot->events.clear();
  handler->handleRequestWebView(slotMessage("omsg://h/enableSwipeToViewController?swipe_direction=top_to_bottom"), webView);
  handler->handleRequestWebView(slotMessage("omsg://h/disableSwipeToViewController"), webView);
  EXPECT_EQ(slot->events, (std::vector<std::string>{"setSwipeToViewControllerDirectionDraggable",
                                                    "enableSwipeToViewController", "disableSwipeToViewController",
                                                    "setSwipeToViewControllerDirectionDraggable"}));
  // Cleared means direction 0 and not draggable. The l suffix makes the pair's first type long, as
  // in the cases above.
  EXPECT_EQ(slot->swipe, std::make_pair(0l, false));
}

TEST_F(SlotMessagesTest, WebAppSettingsApplyToAWebAppScreenOnly) {
  auto handler = ORVWebAppOMSGHandler::init();
  // No screen, or a screen of another kind: taken, nothing changes.
  EXPECT_TRUE(handler->handleRequestWebView(slotMessage("omsg://h/customClose?custom_close=1"), webView));
  webView->setViewController(std::make_shared<UIResponder>());
  EXPECT_TRUE(handler->handleRequestWebView(slotMessage("omsg://h/customClose?custom_close=1"), webView));

  auto screen = std::make_shared<FakeSlotWebAppScreen>();
  webView->setViewController(screen);
  handler->handleRequestWebView(slotMessage("omsg://h/customClose?custom_close=1"), webView);
  EXPECT_TRUE(screen->customClose);
  // A value other than 1 turns the flag off again; it does not leave the earlier true in place.
  handler->handleRequestWebView(slotMessage("omsg://h/customClose?custom_close=yes"), webView);
  EXPECT_FALSE(screen->customClose);

  handler->handleRequestWebView(slotMessage("omsg://h/setInterstitialProperties?transparentBackground=1"), webView);
  EXPECT_TRUE(screen->transparent);
  // Without the parameter the earlier value stays, here true, and is not reset to false.
  handler->handleRequestWebView(slotMessage("omsg://h/setInterstitialProperties"), webView);
  EXPECT_TRUE(screen->transparent);
  // Once the screen is up, its background stays.
  screen->presented = true;
  // Asks for the opposite of the current value, so a handler that did not look whether the screen
  // is up would be caught here.
  handler->handleRequestWebView(slotMessage("omsg://h/setInterstitialProperties?transparentBackground=0"), webView);
  EXPECT_TRUE(screen->transparent);
}

}  // namespace
