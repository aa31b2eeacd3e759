/*
 * These tests cover click pings: requests sent for their effect, whose bodies are not kept. A
 * single tracker follows one URL to its final address, tells its delegate once and holds a
 * background task while it runs. The shared collection makes a tracker for each usable URL and
 * lets go of it when its ping has ended. A local server counts the requests, and the main loop
 * must run for a ping to make progress.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ads/foundation/ORVClickTrackerCollection.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tests/support/servers/HTTPTestServer.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"

namespace {

using Response = HTTPTestServer::Response;

// Keeps the callbacks in order, so a ping that reports twice shows up as a second event.
struct RecordingTrackerDelegate : ORVClickTrackerDelegate {
  std::vector<std::string> events;
  NSURLPtr finalURL;
  NSErrorPtr failure;

  void trackerDidRedirect(ORVClickTracker&, const NSURLPtr& url) override {
    events.push_back("tracked");
    finalURL = url;
  }
  void trackerDidFailWithError(ORVClickTracker&, const NSErrorPtr& error) override {
    events.push_back("failed");
    failure = error;
  }
};

Response redirectTo(const std::string& location) {
  Response response;
  response.status = 302;
  response.reason = "Found";
  response.headers.emplace_back("Location", location);
  return response;
}

// Counts regular files at every depth, not folders. A folder that can't be opened gives an end
// iterator through the error code, so a cache that was never created counts as 0.
std::size_t filesUnder(const std::string& folder) {
  std::size_t count = 0;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    if (it->is_regular_file()) ++count;
  }
  return count;
}

class ClickTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route("/ping", [](const auto&) { return Response::text("pinged"); });
    server.route("/error", [](const auto&) {
      auto response = Response::text("broken");
      response.status = 500;
      response.reason = "Internal Server Error";
      return response;
    });
    server.route("/to-store", [](const auto&) { return redirectTo("itms-apps://apps.example.com/app/id42"); });
    server.route("/to-ping", [this](const auto&) { return redirectTo(server.url("/ping")); });
  }
  void TearDown() override {
    // Nothing of one test's pings may reach the next.
    ASSERT_TRUE(runMainLoopUntil([] { return ORVClickTrackerCollection::sharedInstance()->trackers().empty(); }));
  }

  // One tracker with its own delegate, run until its ping ends.
  std::shared_ptr<ORVClickTracker> ping(const std::string& path) {
    auto tracker = std::make_shared<ORVClickTracker>();
    tracker->setDelegate(delegate);
    tracker->trackURL(NSURL::URLWithString(server.url(path)));
    // hasTracked() turns true after a failed ping too, so this wait also ends for "/error".
    EXPECT_TRUE(runMainLoopUntil([&] { return tracker->hasTracked(); }));
    return tracker;
  }

  TemporaryHome home;
  HTTPTestServer server;
  std::shared_ptr<RecordingTrackerDelegate> delegate = std::make_shared<RecordingTrackerDelegate>();
};

TEST_F(ClickTrackerTest, EachPingEndsOnceAndEndsItsBackgroundTask) {
  struct Case {
    const char* path;
    const char* event;
    std::string finalURL;
    std::size_t requests;
  };
  // The last number is how many requests the server sees: 2 for "/to-ping", the redirect and its
  // target.
  const std::vector<Case> cases = {
      {"/ping", "tracked", server.url("/ping"), 1},
      {"/to-ping", "tracked", server.url("/ping"), 2},
      // Not followed: nothing asks the store's server for anything.
      {"/to-store", "tracked", "itms-apps://apps.example.com/app/id42", 1},
      {"/error", "failed", "", 1},
  };
  auto application = UIApplication::sharedApplication();
  for (const auto& each : cases) {
    SCOPED_TRACE(each.path);
    delegate->events.clear();
    // The server and the application live on from case to case, so requests are counted as a
    // difference and tasks are compared with the number from before.
    std::size_t before = server.requests().size();
    std::size_t tasksBefore = application->runningBackgroundTaskCount();
    auto tracker = ping(each.path);
    // Runs on a little after the end, so a second callback would be caught.
    runMainLoopFor(0.05);
    EXPECT_EQ(delegate->events, std::vector<std::string>{each.event});
    // An empty final URL marks the failing case. A status of 500 is reported without an error
    // object.
    if (each.finalURL.empty()) {
      EXPECT_FALSE(delegate->failure);
    } else {
      ASSERT_TRUE(delegate->finalURL);
      EXPECT_EQ(delegate->finalURL->absoluteString(), each.finalURL);
      // The tracker's own URL has moved on to the final address as well.
      EXPECT_EQ(tracker->trackingURL()->absoluteString(), each.finalURL);
    }
    EXPECT_EQ(server.requests().size() - before, each.requests);
    // Both views must agree: the tracker has forgotten its task, and the application no longer
    // counts it as running.
    EXPECT_EQ(tracker->backgroundTaskID(), UIBackgroundTaskInvalid);
    EXPECT_EQ(application->runningBackgroundTaskCount(), tasksBefore);
  }
}

TEST_F(ClickTrackerTest, ExpiredBackgroundTimeResetsThePingSilently) {
  server.route("/slow", [](const auto&) {
    auto response = Response::text("slow ping");
    // The pause of 200 ms keeps the ping unfinished while the background time is made to run out.
    response.pieces = {"slow ", "ping"};
    response.pauseBetweenPiecesMs = 200;
    return response;
  });
  auto tracker = std::make_shared<ORVClickTracker>();
  tracker->setDelegate(delegate);
  tracker->trackURL(NSURL::URLWithString(server.url("/slow")));
  ASSERT_TRUE(runMainLoopUntil([&] { return !server.requests().empty(); }));
  UIApplication::sharedApplication()->expireBackgroundTasks();
  // Twice the pause between the pieces, so a ping that was still running would have ended and
  // reported by now.
  runMainLoopFor(0.4);
  EXPECT_TRUE(delegate->events.empty());
  // An expired ping does not count as tracked, unlike a failed one, and its delegate hears neither
  // outcome.
  EXPECT_FALSE(tracker->hasTracked());
  EXPECT_FALSE(tracker->tracker());
  EXPECT_EQ(tracker->backgroundTaskID(), UIBackgroundTaskInvalid);
}

TEST_F(ClickTrackerTest, CollectionPingsURLsAndTextsAndSkipsTheRest) {
  auto items = NSMutableArray::array();
  items->addObject(NSURL::URLWithString(server.url("/ping")));
  items->addObject(NSStr(server.url("/error")));
  items->addObject(NSStr("not a URL at all"));
  items->addObject(NSNumber::numberWithInt(7));
  auto collection = ORVClickTrackerCollection::sharedInstance();
  collection->trackURLs(*items);
  // Of the four items only the URL and the text that parses as one get a tracker; the other text
  // and the number are passed over.
  EXPECT_EQ(collection->trackers().size(), 2u);
  // The list empties although "/error" fails, so a failed ping leaves the collection just like a
  // good one.
  ASSERT_TRUE(runMainLoopUntil([&] { return collection->trackers().empty(); }));
  std::vector<std::string> paths;
  for (const auto& request : server.requests()) paths.push_back(request.path);
  // The two pings run side by side and may reach the server in either order, so the paths are
  // sorted before comparing.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"/error", "/ping"}));
}

TEST_F(ClickTrackerTest, TheSameURLTwiceIsPingedTwiceAndLeavesNoFileBehind) {
  auto collection = ORVClickTrackerCollection::sharedInstance();
  auto url = NSURL::URLWithString(server.url("/ping"));
  collection->trackURLs(std::vector<NSURLPtr>{url, url});
  // Equal URLs are not merged: each entry of the list gets its own tracker and its own request.
  EXPECT_EQ(collection->trackers().size(), 2u);
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requests().size() == 2; }));
  // Requests reach the server before the pings are finished, so the files may only be counted once
  // the trackers are gone too.
  ASSERT_TRUE(runMainLoopUntil([&] { return collection->trackers().empty(); }));
  EXPECT_EQ(filesUnder(userDirectoryPath(NSCachesDirectory)), 0u);
}

}  // namespace
