/*
 * Checks the dictionary that ORVRequest::parameters() builds from the properties set on a request.
 * Tests set properties, call parameters() and read single entries as text. Two inputs come from
 * outside the request and are replaced here: an analytics class found under its registered name,
 * and a signal encoder installed for the whole process. Calling parameters() can change state,
 * since extras marked for one use are gone afterwards.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVDevice.h"
#include "ads/slot/ORVRequest.h"
#include "ads/slot/ORVSignals.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSClass.h"

namespace {

std::string text(const std::shared_ptr<NSDictionary>& parameters, const char* key) {
  auto value = parameters->objectForKey(key);
  return value ? value->description() : "<none>";
}

class AnalyticsInfo : public NSObject {};
// Registered for the whole test program under a name that differs from the C++ class. The
// dictionary it returns shows up as analytics_join_id in TargetingParameters.
NS_REGISTER_CLASS(NSClassDescription::of<AnalyticsInfo>("OAIOrvMobInfo").classMethod("orvMobInfo", [] {
  return std::static_pointer_cast<NSObject>(NSDictionary::withStringKeys({{"join", NSStr("j1")}}));
}));

// The answer is written whatever succeed says, so a test can check that a well-formed answer is
// ignored when the encoder reports failure.
struct FixedSignal : ORVSignalEncoder {
  std::string answer;
  bool succeed = true;
  std::string version;
  void setSDKVersion(const std::string& v) override { version = v; }
  bool fillRequestParameter(std::string& parameter) override {
    parameter = answer;
    return succeed;
  }
  bool fillClickParameter(const std::string&, std::string&) override { return false; }
  void recordTouch(long long, long long, long long) override {}
};

TEST(AdRequest, VersionStrings) {
  EXPECT_EQ(ORVRequest::sdkVersion(), "orma-sdk-i-v6.11.1");
  EXPECT_EQ(ORVRequest::extendedSDKVersionNumber(), "orma-sdk-i-v6.11.1-rc.1+5400");
  EXPECT_EQ(ORVRequest::requestTypeFromString("xfp"), 3);
  EXPECT_EQ(ORVRequest::requestTypeFromString("other"), 0);
}

TEST(AdRequest, TargetingParameters) {
  auto request = ORVRequest::request();
  // The value 3 is not accepted as a gender, so neither the parameters nor the description mention
  // it.
  request->setGender(3);
  EXPECT_EQ(text(request->parameters(), "cust_gender"), "<none>");
  EXPECT_EQ(request->description().find("gender"), std::string::npos);
  request->setGender(kORVGenderFemale);
  // The order is month, day, year, while the parameter is written year first with zeros filled in:
  // 1, 2, 1980 becomes 19800102.
  request->setBirthdayWithMonthDayYear(1, 2, 1980);
  // White space is trimmed from the URL, and if nothing is left the parameter is omitted. Further
  // down, a URL with spaces around it is sent without them.
  request->setContentURL(std::string(" \n\t "));
  request->addKeyword("sports");
  // An empty keyword is ignored, so the count below is 1.
  request->addKeyword("");
  // False is an answer of its own: it is sent as 0, not left out.
  request->tagForChildDirectedTreatment(false);
  request->setLocationWithLatitude(1.5, -2.25, 15);
  request->setTesting(true);
  auto parameters = request->parameters();
  EXPECT_EQ(text(parameters, "cust_gender"), "2");
  EXPECT_EQ(text(parameters, "cust_age"), "19800102");
  EXPECT_EQ(text(parameters, "url"), "<none>");
  EXPECT_EQ(as<NSArray>(parameters->objectForKey("kw"))->count(), 1u);
  EXPECT_EQ(text(parameters, "tag_for_child_directed_treatment"), "0");
  EXPECT_TRUE(as<NSDictionary>(parameters->objectForKey("uule")));
  EXPECT_EQ(text(parameters, "testing"), "1");
  EXPECT_EQ(text(parameters, "js"), "orma-sdk-i-v6.11.1");
  EXPECT_EQ(text(parameters, "platform"), "iPhone");
  EXPECT_EQ(as<NSDictionary>(parameters->objectForKey("analytics_join_id"))->objectForKey("join")->description(), "j1");
  request->setContentURL(std::string("  http://c/  "));
  EXPECT_EQ(text(request->parameters(), "url"), "http://c/");
  EXPECT_NE(request->description().find("\ngender:Female"), std::string::npos);
}

TEST(AdRequest, TestDevices) {
  auto request = ORVRequest::request();
  std::string identifier = ORVDevice::currentDevice()->deviceIdentifier();
  ASSERT_FALSE(identifier.empty());
  // A number in the list is skipped, not treated as an error. The next list mixes it with an empty
  // string and the real identifier, and the one match is enough.
  request->setTestDevices(NSArray::arrayWithObjects({NSNumber::numberWithInt(1)}));
  EXPECT_EQ(text(request->parameters(), "adtest"), "<none>");
  request->setTestDevices(NSArray::arrayWithObjects({NSNumber::numberWithInt(1), NSStr(""), NSStr(identifier)}));
  EXPECT_EQ(text(request->parameters(), "adtest"), "on");
}

TEST(AdRequest, OneUseExtrasAreSentOnce) {
  auto request = ORVRequest::request();
  request->setAdditionalParameters(
      NSDictionary::withStringKeys({{"_useOnce", NSNumber::numberWithBool(true)}, {"k", NSStr("v")}}));
  // Copied before the extras are used. The first parameters() call on the original spends them for
  // the copy as well: the copy still lists them in its description but no longer sends them.
  auto copy = request->copy();
  EXPECT_NE(text(request->parameters(), "extras"), "<none>");
  EXPECT_EQ(text(request->parameters(), "extras"), "<none>");
  EXPECT_NE(copy->description().find("additionalParameters"), std::string::npos);
  EXPECT_EQ(text(copy->parameters(), "extras"), "<none>");
}

TEST(AdRequest, OPMExtrasWin) {
  auto request = ORVRequest::request();
  request->setAdditionalParameters(NSDictionary::withStringKeys({{"own", NSStr("1")}}));
  // Once registered, these extras are the ones sent, in place of those set on the request itself.
  auto opm = std::make_shared<OPMExtras>();
  opm->setAdditionalParameters(NSDictionary::withStringKeys({{"opm", NSStr("1")}}));
  opm->setPublisherProvidedID(std::string("  pp1 "));
  request->registerAdNetworkExtras(opm);
  auto parameters = request->parameters();
  EXPECT_TRUE(as<NSDictionary>(parameters->objectForKey("extras"))->objectForKey("opm"));
  EXPECT_EQ(text(parameters, "ppid"), "pp1");
  EXPECT_EQ(request->networkExtras(), opm);
  EXPECT_TRUE(request->adNetworkExtrasFor("ORVOrvMobExtras"));
  // The request holds this very object, so a change made after registration shows in the next
  // parameters() call. An identifier of spaces alone is omitted.
  opm->setPublisherProvidedID(std::string("   "));
  EXPECT_EQ(text(request->parameters(), "ppid"), "<none>");
}

TEST(AdRequest, RegisteringNothingKeepsTheEntryAndPublishesTheMistake) {
  auto request = ORVRequest::request();
  request->setAdditionalParameters(NSDictionary::withStringKeys({{"k", NSStr("v")}}));
  LogCapture capture;
  request->registerAdNetworkExtras(nullptr);
  EXPECT_TRUE(capture.contains("<Orvane> Must specify extras for registerAdNetworkExtras:."));
  // The extras created by setAdditionalParameters are still there; passing null only logs the
  // mistake.
  EXPECT_TRUE(request->networkExtras());
}

TEST(AdRequest, NativeTemplates) {
  auto request = ORVRequest::request();
  // The middle dictionary has no format and is skipped, giving "1,2". Until the response type is
  // set, none of this is sent.
  request->setFormatParameters(NSArray::arrayWithObjects(
      {NSDictionary::withStringKeys({{"format", NSNumber::numberWithInt(1)}}), NSDictionary::dictionary(),
       NSDictionary::withStringKeys({{"format", NSNumber::numberWithInt(2)}})}));
  EXPECT_EQ(text(request->parameters(), "native_templates"), "<none>");
  request->setResponseType(1);
  auto parameters = request->parameters();
  EXPECT_EQ(text(parameters, "native_templates"), "1,2");
  EXPECT_EQ(text(parameters, "native_version"), "1");
}

TEST(AdRequest, SignalPairs) {
  auto encoder = std::make_shared<FixedSignal>();
  // The encoder is shared by the whole process, so it is taken out again at the end of the test.
  // The checks before that use EXPECT, which lets the test go on to that point even when one
  // fails.
  ORVSetSignalEncoder(encoder);
  // The answer is split at the equals signs into a name and a value. For "sig=a=b" only "a" is
  // used; an answer with no sign, no name or no value adds nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"sig=abc", "abc"}, {"sig=a=b", "a"}, {"sigabc", "<none>"}, {"=abc", "<none>"}, {"sig=", "<none>"}};
  for (const auto& [answer, expected] : cases) {
    encoder->answer = answer;
    EXPECT_EQ(text(ORVRequest::request()->parameters(), "sig"), expected) << answer;
  }
  encoder->answer = "sig=abc";
  encoder->succeed = false;
  EXPECT_EQ(text(ORVRequest::request()->parameters(), "sig"), "<none>");
  EXPECT_EQ(encoder->version, "orma-sdk-i-v6.11.1");
  ORVSetSignalEncoder(nullptr);
  // Without an installed encoder a request still carries a signal of its own, under "ms".
  EXPECT_NE(text(ORVRequest::request()->parameters(), "ms"), "<none>");
}

TEST(AdRequest, CopiesHaveTheirOwnKeywords) {
  auto request = ORVRequest::request();
  request->addKeyword("a");
  request->setLocationWithDescription("here");
  auto copy = request->copy();
  // The added keyword must not reach the original, so the copy needs its own list. The location
  // keeps its first timestamp and is not stamped anew by copying.
  copy->addKeyword("b");
  EXPECT_EQ(request->keywords()->count(), 1u);
  EXPECT_EQ(copy->keywords()->count(), 2u);
  EXPECT_TRUE(copy->location()->isEqual(request->location().get()));
  EXPECT_EQ(copy->location()->timestamp(), request->location()->timestamp());
}

}  // namespace
