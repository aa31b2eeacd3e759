/*
 * These tests cover where a bad ad report goes, what its JSON body holds and how reports are
 * posted. The reporter is a shared instance that reads its address from the standard user
 * defaults, so each test steers it through the key "bad_ad_report_path". The last test points that
 * key at a local HTTP server, sends two reports in a row and reads back what the server received.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVBadAdUtil.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/servers/HTTPTestServer.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

class BadAdReport : public ::testing::Test {
 protected:
  // The standard defaults are shared by the whole process, so an address left here would change
  // what the next test sees.
  void TearDown() override { NSUserDefaults::standardUserDefaults()->removeObjectForKey("bad_ad_report_path"); }
  HTTPTestServer server;
};

TEST_F(BadAdReport, AddressComesFromTheDefaultsWhenSet) {
  auto reporter = ORVBadAdUtil::sharedInstance();
  auto defaults = NSUserDefaults::standardUserDefaults();
  EXPECT_EQ(reporter->badAdURL()->path(), "/s/reportAd");
  EXPECT_EQ(reporter->badAdURL()->scheme(), "https");
  // An empty text counts as not set, so the built-in address stays in use.
  defaults->setObjectForKey(NSStr(""), "bad_ad_report_path");
  EXPECT_EQ(reporter->badAdURL()->path(), "/s/reportAd");
  defaults->setObjectForKey(NSStr("http://reports.test/bad"), "bad_ad_report_path");
  EXPECT_EQ(reporter->badAdURL()->absoluteString(), "http://reports.test/bad");
  // A text that is set but can't be parsed gives no URL at all; there is no fall back to the
  // built-in address.
  defaults->setObjectForKey(NSStr("not a url"), "bad_ad_report_path");
  EXPECT_FALSE(reporter->badAdURL());
}

TEST_F(BadAdReport, BodiesWithAndWithoutText) {
  auto reporter = ORVBadAdUtil::sharedInstance();
  // Having no text is sent as JSON null rather than leaving the key out, and quotes inside a text
  // are escaped.
  EXPECT_EQ(reporter->jsonData(std::nullopt)->toString(), R"({"debugHeader":null})");
  EXPECT_EQ(reporter->jsonData(std::string("ad \"7\""))->toString(), R"({"debugHeader":"ad \"7\""})");
}

TEST_F(BadAdReport, ReportsArePostedAndANewOneReplacesTheOld) {
  server.route("/bad", [](const auto&) { return HTTPTestServer::Response::text("ok"); });
  NSUserDefaults::standardUserDefaults()->setObjectForKey(NSStr(server.url("/bad")), "bad_ad_report_path");
  auto reporter = ORVBadAdUtil::sharedInstance();
  reporter->reportBadAd(std::string("first"));
  auto first = reporter->connection();
  // The main loop has not run since the first report, so its connection is still in place when
  // this one replaces it.
  reporter->reportBadAd(std::nullopt);
  EXPECT_NE(reporter->connection(), first);
  // The replaced connection loses its delegate, so it can no longer call back into the reporter.
  EXPECT_FALSE(first->delegate());
  // Only the second body is waited for. Whether the first also reached the server is left open, so
  // the loop below checks whatever arrived.
  ASSERT_TRUE(runMainLoopUntil([&] {
    for (const auto& request : server.requests()) {
      if (request.body == R"({"debugHeader":null})") return true;
    }
    return false;
  }));
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.headers.at("content-type"), "application/json");
  }
}

}  // namespace
