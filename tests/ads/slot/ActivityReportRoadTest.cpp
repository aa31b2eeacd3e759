// Activity reports on their way to the loopback ad server: the reporter
// hands each one to the hidden controller page on the ad script host, whose
// reporting function sends what it was given on to the server.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "ads/foundation/ORVServerHosts.h"
#include "ads/foundation/ORVURLAdditions.h"
#include "ads/slot/OPMActivityReporter.h"
#include "ads/slot/OPMCoreMetadata.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSNumber.h"
#include "tests/ads/web/WebEngineWarmUp.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/web/WebProcessEnding.h"
#include "tools/adserver/AdServer.h"
#include "tools/adserver/AdServerActivity.h"
#include "tools/adserver/AdServerText.h"

namespace {

// Long enough for a web engine starting up on a loaded machine.
constexpr double kReportTimeout = 60;

// One report as the server received it.
struct ReceivedReport {
  // Stays -1 when the request carried no number, which sorts such a report ahead of the numbered
  // ones.
  int seq = -1;
  std::shared_ptr<NSDictionary> metadata;
  std::shared_ptr<NSDictionary> request;
  // The undecoded text, kept so that a test can compare the exact JSON and show it when decoding
  // fails.
  std::string requestText;
};

// Gives null when the text isn't JSON or its top level isn't a dictionary, so callers check the
// result before using it.
std::shared_ptr<NSDictionary> dictionaryOf(const std::string& json) {
  return std::dynamic_pointer_cast<NSDictionary>(NSJSONSerialization::JSONObjectWithData(*NSData::dataWithString(json)));
}

// Answers "(none)" for a null dictionary, a missing key or a value that isn't a string. A key that
// is present but empty gives "", so the two cases stay apart.
std::string textOf(const std::shared_ptr<NSDictionary>& dictionary, const char* key) {
  auto value = dictionary ? std::dynamic_pointer_cast<NSString>(dictionary->objectForKey(key)) : nullptr;
  return value ? value->str() : "(none)";
}

class ActivityRoad : public testing::Test {
 protected:
  void SetUp() override {
    // The host is a process-wide setting and has to point at the loopback server before a test
    // creates its reporter.
    ORVServerHosts::setAdScriptHost(server.plainHost());
    // Brings the web engine up before the test body, so its start isn't part of the waits measured
    // there.
    ASSERT_TRUE(warmUpWebEngine());
  }
  // One test points the host at servers that are gone once it ends, so the setting is put back
  // after each test.
  void TearDown() override { ORVServerHosts::resetToEnvironment(); }

  // The reports in the order the page made them.
  std::vector<ReceivedReport> reports() const {
    std::vector<ReceivedReport> received;
    for (const auto& request : server.requestsTo(kOPMActivityReportPath)) {
      // The recorded target is only a path and query, so the origin is put in front to make a full
      // URL that can be parsed.
      auto query = orv_dictionaryFromQueryParametersAndConvertKeysToLowercase(
          *NSURL::URLWithString(server.httpOrigin() + request.target), false);
      ReceivedReport report;
      report.seq = std::stoi(textOf(query, "seq") == "(none)" ? "-1" : textOf(query, "seq"));
      report.metadata = dictionaryOf(textOf(query, "metadata"));
      report.requestText = textOf(query, "request");
      report.request = dictionaryOf(report.requestText);
      received.push_back(report);
    }
    // Connections may deliver requests out of turn, so the page's own numbering decides: arrivals
    // 2, 1, 3 come back as 1, 2, 3.
    std::sort(received.begin(), received.end(), [](const auto& a, const auto& b) { return a.seq < b.seq; });
    return received;
  }
  bool waitForReports(std::size_t count) {
    // Runs the main loop while waiting, so that the page can make progress. Reaching more than the
    // count also ends the wait, so callers check the exact number or list afterwards.
    return runMainLoopUntil([&] { return server.requestsTo(kOPMActivityReportPath).size() >= count; }, kReportTimeout);
  }
  std::shared_ptr<OPMActivityReporter> newReporter() {
    return std::make_shared<OPMActivityReporter>(OPMCoreController::init());
  }

  TemporaryHome home;
  // Declared after the temporary home and therefore destroyed before it, so the server has stopped
  // by the time the directory goes.
  AdServer server;
};

TEST_F(ActivityRoad, AReportReachesTheServerWithTheClientsMetadataAndTheRequest) {
  auto reporter = newReporter();
  // Waiting for the page first keeps this test to the direct path; the tests below cover reports
  // made before it has loaded.
  ASSERT_TRUE(runMainLoopUntil([&] { return reporter->controller()->isLoaded(); }, kReportTimeout));
  EXPECT_EQ(server.requestsTo(kOPMControllerPagePath).size(), 1u) << "the page on the configured host";

  reporter->reportWithRequest(OPMActivityRequest::requestWithAdUnitIDPublisherProvidedIDCustomParameters(
      std::string("ov-app-pub-1/2"), std::string(""),
      NSDictionary::withStringKeys({{"level", NSStr("3")}, {"score", NSNumber::numberWithInt(120)}})));
  reporter->reportWithAdUnitIDCustomParameters(std::string("ov-app-pub-1/3"), nullptr);
  ASSERT_TRUE(waitForReports(2));
  auto received = reports();
  ASSERT_EQ(received.size(), 2u);

  for (const auto& report : received) {
    ASSERT_TRUE(report.metadata);
    auto version = std::dynamic_pointer_cast<NSDictionary>(report.metadata->objectForKey("sdk_version"));
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->isEqual(OPMCoreMetadata::SDKVersion().get())) << version->description();
    auto device = std::dynamic_pointer_cast<NSDictionary>(report.metadata->objectForKey("orv_device"));
    ASSERT_TRUE(device) << "the device's request parameters";
    EXPECT_GT(device->count(), 0u);
  }

  const auto& full = received[0].request;
  ASSERT_TRUE(full) << received[0].requestText;
  // The three keys are the ad unit, the publisher's part and the custom parameters, so an
  // unexpected extra key fails here.
  EXPECT_EQ(full->count(), 3u);
  EXPECT_EQ(textOf(full, "ad_unit_id"), "ov-app-pub-1/2");
  auto provided = std::dynamic_pointer_cast<NSDictionary>(full->objectForKey("publisher_provided"));
  EXPECT_EQ(textOf(provided, "id"), "") << "an empty identifier is still sent";
  auto custom = std::dynamic_pointer_cast<NSDictionary>(full->objectForKey("custom_parameters"));
  ASSERT_TRUE(custom);
  EXPECT_EQ(textOf(custom, "level"), "3");
  // The score has to arrive as a number: sent as the string "120", it would fail this cast.
  auto score = std::dynamic_pointer_cast<NSNumber>(custom->objectForKey("score"));
  ASSERT_TRUE(score);
  EXPECT_EQ(score->intValue(), 120);

  // Comparing the raw text shows that absent values are left out altogether, not written as null.
  EXPECT_EQ(received[1].requestText, R"({"ad_unit_id":"ov-app-pub-1/3"})") << "nothing but the ad unit";
}

TEST_F(ActivityRoad, ReportsMadeBeforeThePageLoadsAreSentInOrderOnceItHas) {
  AdServer::Request pageRequest;
  pageRequest.path = kOPMControllerPagePath;
  // The page's regular answer, only delayed, so that the three reports below are made while it is
  // still on its way.
  server.setResponseForPath(kOPMControllerPagePath, AdServer::slow(*adServerActivityAnswer(pageRequest), 300));
  auto reporter = newReporter();
  for (const char* unit : {"unit-a", "unit-b", "unit-c"}) {
    reporter->reportWithAdUnitIDCustomParameters(std::string(unit), nullptr);
  }
  EXPECT_FALSE(reporter->controller()->isLoaded());
  // Read before the main loop runs again, so all three reports must still be queued.
  EXPECT_EQ(reporter->controller()->container()->pendingExpressions().size(), 3u);

  ASSERT_TRUE(waitForReports(3));
  EXPECT_TRUE(reporter->controller()->container()->pendingExpressions().empty());
  // Once loaded, a report goes at once.
  reporter->reportWithAdUnitIDCustomParameters(std::string("unit-d"), nullptr);
  // No main loop turn lies between the report and this check, so an empty queue means the call was
  // not put there at all.
  EXPECT_TRUE(reporter->controller()->container()->pendingExpressions().empty());
  ASSERT_TRUE(waitForReports(4));

  std::vector<std::string> units;
  for (const auto& report : reports()) units.push_back(textOf(report.request, "ad_unit_id"));
  EXPECT_EQ(units, (std::vector<std::string>{"unit-a", "unit-b", "unit-c", "unit-d"}));
}

// Holds this program's web processes still, those running and those that
// start meanwhile, for a while from now, as a machine too busy to run them
// would; then lets them go on.
class HeldWebProcesses {
 public:
  explicit HeldWebProcesses(std::chrono::milliseconds hold)
      : worker_([this, hold] {
          const auto end = std::chrono::steady_clock::now() + hold;
          std::set<pid_t> held;
          while (std::chrono::steady_clock::now() < end) {
            for (pid_t process : webProcessIds()) {
              // insert() reports true only for a process not seen before, so each one is stopped
              // once. Repeating the scan every 20 ms catches processes that start during the hold.
              if (held.insert(process).second) kill(process, SIGSTOP);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
          for (pid_t process : held) kill(process, SIGCONT);
          // Set after every held process has been told to continue, so whoever waits on over()
          // finds none still waiting for its signal.
          over_ = true;
        }) {}
  // Blocks until the hold has run its full time. A test that fails early therefore still leaves
  // the processes running again.
  ~HeldWebProcesses() { worker_.join(); }
  bool over() const { return over_; }

 private:
  // Atomic because the worker writes it while the main thread polls it.
  std::atomic<bool> over_{false};
  std::thread worker_;
};

// The web process that would load the controller page is held for six
// seconds as the reporter starts: the page's five seconds count from when
// it is asked for, so it loads, and every report made meanwhile arrives
// once, in order.
TEST_F(ActivityRoad, ReportsMadeWhileTheWebProcessIsHeldArriveOnceInOrder) {
  // Created before the reporter, so that a web process started for the controller page is caught
  // as well.
  HeldWebProcesses held(std::chrono::seconds(6));
  auto reporter = newReporter();
  for (const char* unit : {"unit-a", "unit-b", "unit-c"}) {
    reporter->reportWithAdUnitIDCustomParameters(std::string(unit), nullptr);
  }
  // The main loop keeps turning during the hold, so the app's side of the load and its timers go
  // on while the page's process stands still.
  ASSERT_TRUE(runMainLoopUntil([&] { return held.over(); }, kReportTimeout));
  ASSERT_TRUE(waitForReports(3)) << "page requests " << server.requestsTo(kOPMControllerPagePath).size()
                                 << ", reports " << server.requestsTo(kOPMActivityReportPath).size() << ", page "
                                 << reporter->controller()->stringByEvaluatingJavaScriptFromString(
                                        "typeof orvane + ' at ' + location.href");
  EXPECT_TRUE(reporter->controller()->isLoaded());
  reporter->reportWithAdUnitIDCustomParameters(std::string("unit-d"), nullptr);
  ASSERT_TRUE(waitForReports(4));

  std::vector<std::string> units;
  for (const auto& report : reports()) units.push_back(textOf(report.request, "ad_unit_id"));
  // Comparing the whole list covers loss, order and repetition at once: a report sent twice would
  // appear as a fifth entry.
  EXPECT_EQ(units, (std::vector<std::string>{"unit-a", "unit-b", "unit-c", "unit-d"}));
}

// A controller page that fails gives way to the fallback, which keeps the
// reports for the page; the page is asked for again later, and once it is
// back the reports made meanwhile reach the server, once each.
TEST_F(ActivityRoad, AControllerPageThatFailsIsReplacedByTheFallback) {
  // One failure shows at once, the other only when the page's time runs out; both must lead to the
  // same fallback.
  const struct {
    const char* name;
    AdServer::Response page;
  } cases[] = {
      {"the connection breaks", AdServer::brokenConnection()},
      {"no answer within the five seconds", AdServer::neverAnswers()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AdServer failing;
    // Each case gets a server of its own in place of the fixture's, so requests from one case
    // can't count in the other.
    ORVServerHosts::setAdScriptHost(failing.plainHost());
    failing.setResponseForPath(kOPMControllerPagePath, c.page);
    auto reporter = newReporter();
    reporter->reportWithAdUnitIDCustomParameters(std::string("ov-app-pub-1/2"), nullptr);

    auto controller = reporter->controller();
    // The fallback is recognized by its exact head. Until it is in place, the checks below would
    // still be looking at the failed load.
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return controller->stringByEvaluatingJavaScriptFromString("document.head.innerHTML") == "<script></script>"; },
        kReportTimeout));
    EXPECT_EQ(controller->stringByEvaluatingJavaScriptFromString("typeof orvane"), "undefined")
        << "the fallback defines no reporting function";
    EXPECT_EQ(controller->stringByEvaluatingJavaScriptFromString("location.href"), ORVServerHosts::OPMControllerPageURL())
        << "under the page's own address";
    EXPECT_FALSE(controller->isLoaded());
    reporter->reportWithAdUnitIDCustomParameters(std::string("ov-app-pub-1/3"), nullptr);
    // One report was made before the fallback appeared and one after it. Both are queued, since
    // the fallback doesn't count as a loaded page.
    EXPECT_EQ(controller->container()->pendingExpressions().size(), 2u) << "the reports wait for the page";
    EXPECT_TRUE(failing.requestsTo(kOPMActivityReportPath).empty());

    AdServer::Request pageRequest;
    pageRequest.path = kOPMControllerPagePath;
    // From here on the page is served normally, so the next request for it succeeds without the
    // test touching the controller.
    failing.setResponseForPath(kOPMControllerPagePath, *adServerActivityAnswer(pageRequest));
    // The doubled limit leaves room for the pause before the page is asked for again as well as
    // for its load.
    ASSERT_TRUE(runMainLoopUntil([&] { return failing.requestsTo(kOPMActivityReportPath).size() >= 2; },
                                 2 * kReportTimeout))
        << "the page is asked for again";
    EXPECT_TRUE(controller->isLoaded());
    EXPECT_TRUE(controller->container()->pendingExpressions().empty());
    const auto sent = failing.requestsTo(kOPMActivityReportPath);
    // The wait above also ends on more than two, so this is the check that catches a report sent
    // twice.
    EXPECT_EQ(sent.size(), 2u) << "each report once";
  }
}

}  // namespace
