// What an activity report says, and that a report which cannot be written
// never reaches the controller page as a broken call.
#include <gtest/gtest.h>

#include "ads/slot/OPMActivityRequest.h"
#include "ads/slot/OPMCoreController.h"
#include "ads/slot/OPMCoreMetadata.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNumber.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/servers/HTTPTestServer.h"

namespace {

TEST(ActivityRequest, WritesOnlyTheValuesItHas) {
  const struct {
    const char* name;
    // An absent value and an empty string are different cases: the first leaves its key out, the
    // second is written as "".
    std::optional<std::string> adUnitID;
    std::optional<std::string> publisherProvidedID;
    std::shared_ptr<NSDictionary> customParameters;
    const char* json;
  } cases[] = {
      {"ad unit only", std::string("unit-2"), std::nullopt, nullptr, R"({"ad_unit_id":"unit-2"})"},
      {"an empty publisher identifier is still sent", std::nullopt, std::string(""), nullptr,
       R"({"publisher_provided":{"id":""}})"},
      {"custom parameters as they stand", std::nullopt, std::nullopt,
       NSDictionary::withStringKeys({{"n", NSNumber::numberWithInt(2)}}), R"({"custom_parameters":{"n":2}})"},
      {"nothing", std::nullopt, std::nullopt, nullptr, "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = OPMActivityRequest::requestWithAdUnitIDPublisherProvidedIDCustomParameters(
        c.adUnitID, c.publisherProvidedID, c.customParameters);
    // The substitute text keeps a request that can't be written apart from an empty one, which
    // gives "{}".
    EXPECT_EQ(request->JSONStringValue().value_or("(nothing)"), c.json);
  }
}

TEST(ActivityRequest, KeepsItsOwnCopyOfTheParametersAndCopiesIntoADistinctRequest) {
  auto parameters = NSMutableDictionary::dictionary();
  parameters->setObjectForKey(NSStr("1"), "level");
  auto request = OPMActivityRequest::requestWithAdUnitIDPublisherProvidedIDCustomParameters(
      std::string("unit"), std::string("player-7"), parameters);
  // Changes the caller's dictionary after the request was made; the JSON below must still say "1".
  parameters->setObjectForKey(NSStr("2"), "level");
  EXPECT_EQ(request->JSONStringValue().value_or(""),
            R"({"ad_unit_id":"unit","publisher_provided":{"id":"player-7"},"custom_parameters":{"level":"1"}})");

  auto copy = request->copy();
  ASSERT_TRUE(copy);
  // Compares the pointers, so returning the same object would fail even though the values match.
  EXPECT_NE(copy, request);
  EXPECT_EQ(copy->adUnitID(), request->adUnitID());
  EXPECT_EQ(copy->publisherProvidedID(), request->publisherProvidedID());
  ASSERT_TRUE(copy->customParameters());
  EXPECT_TRUE(copy->customParameters()->isEqual(request->customParameters().get()));
}

TEST(ActivityRequest, AReportThatCannotBeWrittenIsNotHandedToThePage) {
  HTTPTestServer server;
  server.setFallback([](const HTTPTestServer::Request&) {
    HTTPTestServer::Response silent;
    // With no answer the page can't finish loading, so calls stay in the pending list where the
    // test can read them.
    silent.neverAnswer = true;
    return silent;
  });
  auto controller = OPMCoreController::initWithURLStringFallbackString(server.url("/controller.html"),
                                                                       kOPMControllerFallbackHTML);
  // A date has no JSON form, so the dictionary holding it can't be serialized and the request
  // yields no text.
  auto unwritable = OPMActivityRequest::requestWithAdUnitIDPublisherProvidedIDCustomParameters(
      std::string("unit"), std::nullopt, NSDictionary::withStringKeys({{"when", NSDate::date()}}));
  ASSERT_FALSE(unwritable->JSONStringValue());

  controller->reportActivityWithMetadataRequest(OPMCoreMetadata(), *unwritable);
  // The bad report is dropped before a call is built. A call queued without its second argument
  // would be broken script.
  EXPECT_TRUE(controller->container()->pendingExpressions().empty());

  auto writable =
      OPMActivityRequest::requestWithAdUnitIDPublisherProvidedIDCustomParameters(std::string("unit"), std::nullopt, nullptr);
  controller->reportActivityWithMetadataRequest(OPMCoreMetadata(), *writable);
  ASSERT_EQ(controller->container()->pendingExpressions().size(), 1u);
  const std::string call = controller->container()->pendingExpressions()[0];
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // first argument, the metadata, must open as an object literal.
  EXPECT_EQ(call.rfind("orvane.contentads.opm.reportActivity({", 0), 0u) << call;
  // The request follows as the second argument, unquoted, with the closing bracket of the call
  // right behind it.
  EXPECT_NE(call.find(R"(,{"ad_unit_id":"unit"}))"), std::string::npos) << call;
}

}  // namespace
