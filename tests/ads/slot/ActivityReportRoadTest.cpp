// Activity reports on their way to the loopback ad server: the reporter
// hands each one to the hidden controller page on the ad script host, whose
// reporting function sends what it was given on to the server.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/foundation/ORVServerHosts.h"
#include "ads/foundation/ORVURLAdditions.h"
#include "ads/slot/OPMActivityReporter.h"
#include "ads/slot/OPMCoreMetadata.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSNumber.h"
#include "tests/ads/web/WebEngineWarmUp.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"
#include "tools/adserver/AdServer.h"
#include "tools/adserver/AdServerActivity.h"
#include "tools/adserver/AdServerText.h"

namespace {

// Long enough for a web engine starting up on a loaded machine.
constexpr double kReportTimeout = 60;

// One report as the server received it.
struct ReceivedReport {
  int seq = -1;
  std::shared_ptr<NSDictionary> metadata;
  std::shared_ptr<NSDictionary> request;
  std::string requestText;
};

std::shared_ptr<NSDictionary> dictionaryOf(const std::string& json) {
  return std::dynamic_pointer_cast<NSDictionary>(NSJSONSerialization::JSONObjectWithData(*NSData::dataWithString(json)));
}

std::string textOf(const std::shared_ptr<NSDictionary>& dictionary, const char* key) {
  auto value = dictionary ? std::dynamic_pointer_cast<NSString>(dictionary->objectForKey(key)) : nullptr;
  return value ? value->str() : "(none)";
}

class ActivityRoad : public testing::Test {
 protected:
  void SetUp() override {
    ORVServerHosts::setAdScriptHost(server.plainHost());
    ASSERT_TRUE(warmUpWebEngine());
  }
  void TearDown() override { ORVServerHosts::resetToEnvironment(); }

  // The reports in the order the page made them.
  std::vector<ReceivedReport> reports() const {
    std::vector<ReceivedReport> received;
    for (const auto& request : server.requestsTo(kOPMActivityReportPath)) {
      auto query = orv_dictionaryFromQueryParametersAndConvertKeysToLowercase(
          *NSURL::URLWithString(server.httpOrigin() + request.target), false);
      ReceivedReport report;
      report.seq = std::stoi(textOf(query, "seq") == "(none)" ? "-1" : textOf(query, "seq"));
      report.metadata = dictionaryOf(textOf(query, "metadata"));
      report.requestText = textOf(query, "request");
      report.request = dictionaryOf(report.requestText);
      received.push_back(report);
    }
    std::sort(received.begin(), received.end(), [](const auto& a, const auto& b) { return a.seq < b.seq; });
    return received;
  }
  bool waitForReports(std::size_t count) {
    return runMainLoopUntil([&] { return server.requestsTo(kOPMActivityReportPath).size() >= count; }, kReportTimeout);
  }
  std::shared_ptr<OPMActivityReporter> newReporter() {
    return std::make_shared<OPMActivityReporter>(OPMCoreController::init());
  }

  TemporaryHome home;
  AdServer server;
};

TEST_F(ActivityRoad, AReportReachesTheServerWithTheClientsMetadataAndTheRequest) {
  auto reporter = newReporter();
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
  EXPECT_EQ(full->count(), 3u);
  EXPECT_EQ(textOf(full, "ad_unit_id"), "ov-app-pub-1/2");
  auto provided = std::dynamic_pointer_cast<NSDictionary>(full->objectForKey("publisher_provided"));
  EXPECT_EQ(textOf(provided, "id"), "") << "an empty identifier is still sent";
  auto custom = std::dynamic_pointer_cast<NSDictionary>(full->objectForKey("custom_parameters"));
  ASSERT_TRUE(custom);
  EXPECT_EQ(textOf(custom, "level"), "3");
  auto score = std::dynamic_pointer_cast<NSNumber>(custom->objectForKey("score"));
  ASSERT_TRUE(score);
  EXPECT_EQ(score->intValue(), 120);

  EXPECT_EQ(received[1].requestText, R"({"ad_unit_id":"ov-app-pub-1/3"})") << "nothing but the ad unit";
}

TEST_F(ActivityRoad, ReportsMadeBeforeThePageLoadsAreSentInOrderOnceItHas) {
  AdServer::Request pageRequest;
  pageRequest.path = kOPMControllerPagePath;
  server.setResponseForPath(kOPMControllerPagePath, AdServer::slow(*adServerActivityAnswer(pageRequest), 300));
  auto reporter = newReporter();
  for (const char* unit : {"unit-a", "unit-b", "unit-c"}) {
    reporter->reportWithAdUnitIDCustomParameters(std::string(unit), nullptr);
  }
  EXPECT_FALSE(reporter->controller()->isLoaded());
  EXPECT_EQ(reporter->controller()->container()->pendingExpressions().size(), 3u);

  ASSERT_TRUE(waitForReports(3));
  EXPECT_TRUE(reporter->controller()->container()->pendingExpressions().empty());
  // Once loaded, a report goes at once.
  reporter->reportWithAdUnitIDCustomParameters(std::string("unit-d"), nullptr);
  EXPECT_TRUE(reporter->controller()->container()->pendingExpressions().empty());
  ASSERT_TRUE(waitForReports(4));

  std::vector<std::string> units;
  for (const auto& report : reports()) units.push_back(textOf(report.request, "ad_unit_id"));
  EXPECT_EQ(units, (std::vector<std::string>{"unit-a", "unit-b", "unit-c", "unit-d"}));
}

TEST_F(ActivityRoad, AControllerPageThatFailsIsReplacedByTheFallback) {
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
    ORVServerHosts::setAdScriptHost(failing.plainHost());
    failing.setResponseForPath(kOPMControllerPagePath, c.page);
    auto reporter = newReporter();
    reporter->reportWithAdUnitIDCustomParameters(std::string("ov-app-pub-1/2"), nullptr);

    ASSERT_TRUE(runMainLoopUntil([&] { return reporter->controller()->isLoaded(); }, kReportTimeout));
    auto controller = reporter->controller();
    EXPECT_EQ(controller->stringByEvaluatingJavaScriptFromString("typeof orvane"), "undefined")
        << "the fallback defines no reporting function";
    EXPECT_EQ(controller->stringByEvaluatingJavaScriptFromString("document.head.innerHTML"), "<script></script>");
    EXPECT_EQ(controller->stringByEvaluatingJavaScriptFromString("location.href"), ORVServerHosts::OPMControllerPageURL())
        << "under the page's own address";
    EXPECT_TRUE(controller->container()->pendingExpressions().empty()) << "the queued report ran against it";
    EXPECT_TRUE(failing.requestsTo(kOPMActivityReportPath).empty());
  }
}

}  // namespace
