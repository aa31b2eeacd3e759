/*
 * Drives ORVMToORVGlue with a recording slot from both sides: requests going down to a network
 * adapter, and the adapter's questions coming up to the slot. The first test sends pairs of
 * requested and configured ad types through the glue and reads the outcome from the slot's events
 * and the list of adapters made. The others check the glue's answers with and without a slot, and
 * how a connector takes the location switch out of a network's credentials.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVRequestError.h"
#include "ads/mediation/ORVMToORVGlue.h"
#include "tests/ads/mediation/MediationTestDoubles.h"

namespace {

std::shared_ptr<ORVMAdType> bannerOf(CGSize size, bool valid, const char* name) {
  return ORVMAdType::bannerAdTypeForSize({size, 0}, valid, name);
}

struct TypeCheckCase {
  const char* name;
  std::shared_ptr<ORVMAdType> requested;
  const char* adType;  // the response's "ad_type", or nullptr for a record without type
  long long code;      // -1: the check passes
  const char* message;
};

TEST(SlotGlue, RequestedTypeMustAgreeWithTheResponse) {
  const TypeCheckCase cases[] = {
      {"banner asks mrec response", bannerOf({320, 50}, true, "kORVAdSizeBanner"), "mrec", -1, nullptr},
      {"both interstitials", ORVMAdType::interstitialAdType(), "interstitial", -1, nullptr},
      {"no requested type", nullptr, "banner", kORVErrorInvalidRequest, "Invalid requested ORVAdType: (null)."},
      {"no configured type", bannerOf({320, 50}, true, "kORVAdSizeBanner"), nullptr, kORVErrorMediationDataError,
       "Invalid mediation configuration ORVAdType: (null)."},
      {"interstitial asks banner response", ORVMAdType::interstitialAdType(), "banner",
       kORVErrorMediationInvalidAdSize,
       "Unable to request an interstitial when mediation configuration was for kORVAdSizeBanner."},
      {"banner asks interstitial response", bannerOf({320, 50}, true, "kORVAdSizeBanner"), "interstitial",
       kORVErrorMediationInvalidAdSize,
       "Unable to request kORVAdSizeBanner when mediation configuration was for an interstitial."},
      {"invalid requested size", bannerOf({-1, -1}, false, "kORVAdSizeInvalid"), "banner",
       kORVErrorMediationInvalidAdSize, "Unable to request ad with invalid size: kORVAdSizeInvalid."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The list is shared by the whole process, so the counts below hold only from a clear.
    ScriptedAdapter::made().clear();
    PingRecorder pings;
    auto slot = std::make_shared<TargetingSlot>();
    auto glue = ORVMToORVGlue::init();
    glue->setSlot(slot);
    // The "ad_type" in this JSON does not decide the case, since setAdType replaces it below. That
    // is how a null type gets in: a response that lacks the key parses to an invalid type, not to
    // null.
    auto config = ORVMConfig::initWithAppKeyConfigDictError(
        "k", responseDictionary(R"({"ad_type": "banner", "ad_networks": [
            {"id": "n", "adapters": ["ScriptedAdapter"], "data": {"pubid": "fill"}}]})"),
        nullptr);
    config->setAdType(c.adType ? ORVMConfig::adTypeFromString(NSStr(c.adType))
                               : nullptr);
    glue->requestAdWithTypeMediationConfig(c.requested, config);
    // The config is kept even when the type check then refuses the request.
    EXPECT_EQ(glue->mediationConfig(), config);
    if (c.code < 0) {
      EXPECT_EQ(ScriptedAdapter::made().size(), 1u);
      // No main loop runs here: the "fill" adapter delivers inside the request call, so the event
      // is already recorded.
      EXPECT_EQ(slot->events.back(), "adFinishedLoadingContent");
      continue;
    }
    // A mismatch has to be caught before an adapter is made, and the slot hears of it exactly
    // once.
    EXPECT_TRUE(ScriptedAdapter::made().empty());
    ASSERT_EQ(slot->events, std::vector<std::string>{"didFail"});
    EXPECT_TRUE(slot->lastReloadTimer);
    EXPECT_EQ(slot->lastError->code(), c.code);
    EXPECT_EQ(slot->lastError->localizedDescription(), c.message);
  }
}

TEST(SlotGlue, AdaptersAskTheSlotForTheirPresenterAndTargeting) {
  auto slot = std::make_shared<TargetingSlot>();
  slot->rootViewController = std::make_shared<UIViewController>();
  slot->testDevice = true;
  auto glue = ORVMToORVGlue::init();
  glue->setSlot(slot);
  EXPECT_EQ(glue->viewControllerForPresentingModalView(), slot->rootViewController);
  EXPECT_TRUE(glue->orvmTestMode());
  glue->setSlot(nullptr);
  EXPECT_FALSE(glue->viewControllerForPresentingModalView());
  EXPECT_FALSE(glue->orvmTestMode());
}

TEST(SlotGlue, ConnectorsStripTheLocationSwitchFromTheCredentials) {
  struct {
    const char* share;
    // Only the text "1" turns sharing on; the JSON number 1 does not.
    bool shared;
  } cases[] = {{"\"1\"", true}, {"\"0\"", false}, {"1", false}, {"\"yes\"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.share);
    auto credentials = responseDictionary(std::string(R"({"pubid": "p", "gwhirl_share_location": )") + c.share + "}");
    // Starts as the opposite of the expected value, so a call that leaves it untouched fails the
    // check.
    bool shared = !c.shared;
    auto stripped = ORVMAdNetworkConnector::stripCredentialsAndExtractShareLocationInto(credentials, &shared);
    EXPECT_EQ(shared, c.shared);
    EXPECT_FALSE(stripped->objectForKey("gwhirl_share_location"));
    EXPECT_TRUE(stripped->objectForKey("pubid"));
  }
}

}  // namespace
