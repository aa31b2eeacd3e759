#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ads/web/ORVDefaultOMSGHandler.h"
#include "ads/web/ORVOpenerOMSGHandler.h"
#include "ads/web/ORVWebView.h"
#include "tests/ads/RecordingSlot.h"
#include "tests/ads/web/MainQueueDrain.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/servers/WebTestServer.h"
#include "tests/support/ui/URLOpening.h"

namespace {

std::shared_ptr<NSURLRequest> message(const std::string& url) {
  return NSURLRequest::requestWithURL(NSURL::URLWithString(url));
}

std::string escaped(const std::string& url) {
  std::string out;
  for (char c : url) {
    if (c == ':' || c == '/' || c == '?' || c == '&' || c == '=') {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", static_cast<unsigned char>(c));
      out += buffer;
    } else {
      out += c;
    }
  }
  return out;
}

class OpenerMessagesTest : public testing::Test {
 protected:
  void SetUp() override {
    webView = ORVWebView::initWithFrame(CGRectMake(0, 0, 320, 50));
    opener->setSlot(slot);
    opener->setWebView(webView);
    opener->setViewController(presenter);
    setOpenableURLSchemes({"http", "https", "myapp"});
    setURLOpener([this](const NSURLPtr& url) {
      opened.push_back(url->absoluteString());
      return true;
    });
  }
  void TearDown() override {
    setURLOpener({});
    setOpenableURLSchemes({"http", "https"});
  }
  void send(const std::string& url) {
    handler->handleRequestWebView(message(url), webView);
    ASSERT_TRUE(drainMainQueues());
  }

  TemporaryHome home;
  std::shared_ptr<ORVWebView> webView;
  std::shared_ptr<RecordingSlot> slot = std::make_shared<RecordingSlot>();
  std::shared_ptr<UIResponder> presenter = std::make_shared<UIResponder>();
  std::shared_ptr<ORVOpener> opener = ORVOpener::init();
  std::shared_ptr<ORVOpenerOMSGHandler> handler = ORVOpenerOMSGHandler::initWithOpener(opener);
  std::vector<std::string> opened;
};

TEST_F(OpenerMessagesTest, OpenLeavesTheAppWithTheCountedURLOnlyAfterATouch) {
  send("omsg://h/open?u=myapp%3A%2F%2Fdeal");
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(slot->count("pingClickURLs"), 0);

  webView->setTouched(true);
  // No "a", an unknown one and "app" all leave the application.
  for (const char* action : {"", "&a=unknown", "&a=app", "&a=call"}) {
    send(std::string("omsg://h/open?u=myapp%3A%2F%2Fdeal") + action);
  }
  EXPECT_EQ(opened, std::vector<std::string>(4, "myapp://deal?counted=1"));
  EXPECT_EQ(slot->count("adWillLeaveApplication"), 4);
  EXPECT_EQ(slot->count("pingClickURLs"), 4);
  // Without a URL nothing happens.
  send("omsg://h/open?a=app");
  EXPECT_EQ(opened.size(), 4u);
}

TEST_F(OpenerMessagesTest, BrowserAndVideoTakeTheSameRoad) {
  webView->setTouched(true);
  send("omsg://h/open?a=browser&u=https%3A%2F%2Flanding.test%2Fa");
  send("omsg://h/open?a=video&u=https%3A%2F%2Flanding.test%2Fb");
  send("omsg://h/open?a=browser");
  EXPECT_EQ(opened, (std::vector<std::string>{"https://landing.test/a", "https://landing.test/b"}));
}

TEST_F(OpenerMessagesTest, OrientationParameter) {
  const std::pair<const char*, long> cases[] = {{"p", 2}, {"l", 3}, {"x", 1}, {"", 1}, {"P", 1}};
  for (const auto& [value, orientation] : cases) {
    auto note = std::make_shared<ORVNotification>("open", NSDictionary::withStringKeys({{"o", NSStr(value)}}));
    EXPECT_EQ(ORVOpenerOMSGHandler::orientationFromParams({nullptr, note}), orientation) << value;
  }
  EXPECT_EQ(ORVOpenerOMSGHandler::orientationFromParams({}), 1);
}

TEST_F(OpenerMessagesTest, ClicksAndTrackingMessagesPingWebAddressesOnly) {
  WebTestServer server;
  server.serve("/click", "text/plain", "ok");
  server.serve("/track", "text/plain", "ok");
  auto defaults = ORVDefaultOMSGHandler::init();

  // Neither needs a touch: they show nothing.
  EXPECT_TRUE(handler->handleRequestWebView(message("omsg://h/click?u=" + escaped(server.url("/click"))), webView));
  EXPECT_TRUE(defaults->handleRequestWebView(message("omsg://h/httpTrack?u=" + escaped(server.url("/track"))), webView));
  EXPECT_TRUE(defaults->handleRequestWebView(message("omsg://h/httpTrack?u=file%3A%2F%2F%2Fetc%2Fpasswd"), webView));
  EXPECT_TRUE(defaults->handleRequestWebView(message("omsg://h/httpTrack"), webView));
  EXPECT_TRUE(handler->handleRequestWebView(message("omsg://h/click"), webView));

  ASSERT_TRUE(runMainLoopUntil([&] { return server.requests().size() >= 2; }));
  runMainLoopFor(0.1);
  std::vector<std::string> paths;
  for (const auto& request : server.requests()) paths.push_back(request.path);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"/click?counted=1", "/track"}));
  EXPECT_EQ(slot->countedClicks, (std::vector<std::string>{server.url("/click"), ""}));
  EXPECT_TRUE(opened.empty());
}

TEST_F(OpenerMessagesTest, FetchingTheStoreSheetIsTakenButShowsNothing) {
  EXPECT_TRUE(handler->handleRequestWebView(message("omsg://h/fetchAppStore?product_id=12"), webView));
  EXPECT_FALSE(handler->handleRequestWebView(message("omsg://h/log"), webView));
}

}  // namespace
