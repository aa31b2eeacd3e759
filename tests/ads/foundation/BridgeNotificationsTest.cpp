/*
 * These tests follow messages across the bridge between a web view and the notification center, in
 * both directions. An "omsg" URL is parsed into a name and parameters, then posted either at once
 * or later on the main thread. In the other direction, a name and an optional payload become an
 * ORMA_ReceiveMessage script that the web view evaluates on a later turn of the main loop. Delayed
 * work needs that loop to run, so those tests check that nothing has happened yet, then run it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ads/foundation/ORVNotification.h"
#include "ads/foundation/ORVNotificationCenter.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSThread.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

std::shared_ptr<ORVNotification> parse(const std::string& text) {
  return ORVNotification::notificationFromURL(NSURL::URLWithString(text));
}

TEST(BridgeMessage, Parsing) {
  // The path gives the name and the query the parameters. In "a=1;b=2&c&d=1=2" both ';' and '&'
  // separate pairs; "c" has no '=' and "d=1=2" has two, so both are dropped and the count is 2. A
  // repeated key keeps its last value, the scheme matches in either case, and keys keep their
  // case.
  struct Case {
    const char* url;
    const char* name;  // nullptr: no message
    std::vector<std::pair<std::string, std::string>> parameters;
  } cases[] = {
      {"OMSG://host/open?u=x", "open", {{"u", "x"}}},
      {"omsg://host", nullptr, {}},
      {"omsg://host/", "", {}},
      {"omsg://h/n?a=1;b=2&c&d=1=2", "n", {{"a", "1"}, {"b", "2"}}},
      {"omsg://h/n?a=1&a=2", "n", {{"a", "2"}}},
      {"omsg://h/n?Key=V", "n", {{"Key", "V"}}},
      {"omsg://h/load%20AdURL?x=%41", "load AdURL", {{"x", "A"}}},
      {"http://h/n?a=1", nullptr, {}},
  };
  for (const auto& c : cases) {
    auto message = parse(c.url);
    if (!c.name) {
      EXPECT_FALSE(message) << c.url;
      continue;
    }
    ASSERT_TRUE(message) << c.url;
    EXPECT_EQ(message->name(), c.name);
    EXPECT_EQ(message->parameters()->count(), c.parameters.size()) << c.url;
    for (const auto& [key, value] : c.parameters) EXPECT_EQ(message->parameters()->objectForKey(key)->description(), value);
  }
  EXPECT_FALSE(ORVNotification::notificationFromURL(nullptr));
  EXPECT_NE(parse("omsg://h/n?a=1")->description().find(": name:n parameters:"), std::string::npos);
}

// Records what is posted under one name for as long as it lives. The observer block holds a plain
// pointer to this object, so the destructor must remove it, and a copy would not receive anything
// itself.
struct Observation {
  std::vector<NSNotificationPtr> received;
  bool onMainThread = true;
  id token;
  explicit Observation(const std::string& name) {
    token = ORVNotificationCenter::defaultCenter()->addObserverForName(name, nullptr, [this](const NSNotificationPtr& n) {
      received.push_back(n);
      // Once one delivery comes on another thread the flag stays false, whatever follows.
      onMainThread = onMainThread && NSThread::isMainThread();
    });
  }
  ~Observation() { ORVNotificationCenter::defaultCenter()->removeObserver(token); }
};

TEST(BridgeCenter, PostsValidMessagesAtOnceWithTheirParameters) {
  Observation observation("loadAdURL");
  auto webView = NSStr("web view");
  ORVNotificationCenter::postNotificationFromURL(NSURL::URLWithString("omsg://h/loadAdURL?u=1"), webView);
  ORVNotificationCenter::postNotificationFromURL(NSURL::URLWithString("https://h/loadAdURL?u=1"), webView);
  // Checked without running the main loop, so the post without a delay was delivered inside the
  // call. The https URL is no bridge message and posts nothing.
  ASSERT_EQ(observation.received.size(), 1u);
  EXPECT_EQ(observation.received[0]->object(), webView);
  EXPECT_EQ(observation.received[0]->userInfo()->objectForKey("u")->description(), "1");
  // Both classes hand out the same center, so observers added through either one hear the same
  // posts.
  EXPECT_EQ(NSNotificationCenter::defaultCenter(), ORVNotificationCenter::defaultCenter());
}

TEST(BridgeCenter, DelayedPostsComeLaterOnTheMainThreadInOrder) {
  Observation first("first");
  Observation second("second");
  std::vector<std::string> order;
  // An observer with an empty name hears both messages, which puts them in one list where their
  // order can be compared. The filter drops other names posted in the process.
  auto orderToken = ORVNotificationCenter::defaultCenter()->addObserverForName(
      "", nullptr, [&](const NSNotificationPtr& n) {
        if (n->name() == "first" || n->name() == "second") order.push_back(n->name());
      });
  // Passing a delay, even a negative or zero one, defers the post: nothing has arrived when the
  // call returns. Both are due at once, so they must come in the order they were posted.
  ORVNotificationCenter::postNotificationFromURL(NSURL::URLWithString("omsg://h/first"), nullptr, -5);
  ORVNotificationCenter::postNotificationFromURL(NSURL::URLWithString("omsg://h/second"), nullptr, 0);
  EXPECT_TRUE(first.received.empty());
  ASSERT_TRUE(runMainLoopUntil([&] { return order.size() == 2; }));
  ORVNotificationCenter::defaultCenter()->removeObserver(orderToken);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(first.onMainThread);
}

// Stands in for the web view and keeps each script instead of running it, in the order of arrival.
struct RecordingWebView : ORVScriptEvaluating {
  std::vector<std::string> scripts;
  void evaluateJavaScriptWithoutWaiting(const std::string& script) override { scripts.push_back(script); }
};

TEST(BridgeReplies, ScriptsForPayloadsNoPayloadAndBadPayloads) {
  auto webView = std::make_shared<RecordingWebView>();
  ORVNotificationCenter::postJSNotification("onReadyEventReceived", nullptr, webView);
  ORVNotificationCenter::postJSNotification("onAdVisible", NSDictionary::withStringKeys({{"v", NSStr("1")}}), webView);
  ORVNotificationCenter::postJSNotification("name", NSDictionary::withStringKeys({{"d", NSDate::date()}}), webView);
  // Scripts are not evaluated inside the call, so the list stays empty until the main loop runs.
  EXPECT_TRUE(webView->scripts.empty());
  ASSERT_TRUE(runMainLoopUntil([&] { return webView->scripts.size() == 3; }));
  // Without a payload the script has the name as its only argument; with one, the payload follows
  // as a JSON object.
  EXPECT_EQ(webView->scripts[0], "ORMA_ReceiveMessage('onReadyEventReceived');");
  EXPECT_EQ(webView->scripts[1], R"(ORMA_ReceiveMessage('onAdVisible', {"v":"1"});)");
  EXPECT_EQ(webView->scripts[2], "ORMA_ReceiveMessage('name', );");
}

}  // namespace
