/*
 * Feeds JSON text to ORVMConfig and checks what it makes of it: settings, ad type, ping lists, and
 * the network records with the adapter class chosen for each. Faults fall into two groups. Some
 * reject the whole response with a null config and an error; others cost only a default value, a
 * skipped record or a log line. Adapters are looked up by class name, so the small classes
 * registered here exist just to be named in a response.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVRequestError.h"
#include "ads/mediation/ORVMConfig.h"
#include "platform/foundation/LogCapture.h"
#include "tests/ads/mediation/MediationTestDoubles.h"

namespace {

// Registers the protocol but not the "getBannerWithSize:" selector, which is what brings the old
// API message in the adapter choice test.
class OldStyleAdapter : public NSObject {
 public:
  NS_DECLARE_CLASS(OldStyleAdapter)
};
NS_REGISTER_CLASS(NSClassDescription::of<OldStyleAdapter>().protocols({kORVMAdNetworkAdapterProtocol}));
// The reverse of OldStyleAdapter: it has the selector but not the protocol, and is passed over as
// if no such adapter had been found.
class NonConformingAdapter : public NSObject {
 public:
  NS_DECLARE_CLASS(NonConformingAdapter)
};
NS_REGISTER_CLASS(NSClassDescription::of<NonConformingAdapter>()
                      .instanceSelectors({"getBannerWithSize:"}));

// Returns null when the response is rejected. Tests that expect success can leave the error out.
std::shared_ptr<ORVMConfig> parse(const std::string& json, std::shared_ptr<NSError>* error = nullptr) {
  return ORVMConfig::initWithAppKeyConfigDictError("app-key", responseDictionary(json), error);
}

struct SettingsCase {
  const char* settings;
  double refresh;
  double timeout;
  long long animation;
};

// A refresh of 29999 is kept, while 30000 falls back to 0 and is not cut down to the limit. Digits
// in text count as a number, 45.9 loses its fraction, and other text or a list gives 0. The
// timeout arrives in milliseconds and is read in seconds, so 2500 becomes 2.5. Animations -1 and 9
// both give the default 8, but 0 is a value of its own.
TEST(MediationResponse, SettingsAreReadAsWholeNumbersWithLimits) {
  const SettingsCase cases[] = {
      {R"({})", 0, 10.0, 8},
      {R"({"refresh": 30000})", 0, 10.0, 8},
      {R"({"refresh": 29999})", 29999, 10.0, 8},
      {R"({"refresh": "60"})", 60, 10.0, 8},
      {R"({"refresh": 45.9})", 45, 10.0, 8},
      {R"({"refresh": "soon"})", 0, 10.0, 8},
      {R"({"refresh": [1]})", 0, 10.0, 8},
      {R"({"ad_network_timeout_millis": 2500})", 0, 2.5, 8},
      {R"({"ad_transition_anim": 9})", 0, 10.0, 8},
      {R"({"ad_transition_anim": -1})", 0, 10.0, 8},
      {R"({"ad_transition_anim": 0})", 0, 10.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    auto config = parse(std::string(R"({"ad_networks": [], "settings": )") + c.settings + "}");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->refreshInterval(), c.refresh);
    EXPECT_EQ(config->adNetworkTimeout(), c.timeout);
    EXPECT_EQ(config->bannerAnimationType(), c.animation);
  }
}

// An unknown name, here a capital letter or a number, gives an invalid type and does not reject
// the response. An interstitial also has the size -1 x -1, so validity cannot be judged from the
// size.
TEST(MediationResponse, AdTypeNamesMapExactly) {
  struct {
    const char* name;
    bool interstitial;
    CGSize size;
    bool valid;
  } cases[] = {
      {"\"banner\"", false, {320, 50}, true},        {"\"largebanner\"", false, {320, 100}, true},
      {"\"mrec\"", false, {300, 250}, true},         {"\"fullbanner\"", false, {468, 60}, true},
      {"\"leaderboard\"", false, {728, 90}, true},   {"\"skyscraper\"", false, {120, 600}, true},
      {"\"interstitial\"", true, {-1, -1}, true},    {"\"Banner\"", false, {-1, -1}, false},
      {"7", false, {-1, -1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = parse(std::string(R"({"ad_networks": [], "ad_type": )") + c.name + "}");
    ASSERT_TRUE(config && config->adType());
    EXPECT_EQ(config->adType()->isInterstitial(), c.interstitial);
    EXPECT_EQ(config->adType()->adSize().size.width, c.size.width);
    EXPECT_EQ(config->adType()->adSize().size.height, c.size.height);
    EXPECT_EQ(config->adType()->isValid(), c.valid);
  }
  // Without the key the type is still an object, only an invalid one, so it can be asked without a
  // null check.
  EXPECT_FALSE(parse(R"({"ad_networks": []})")->adType()->isValid());
}

// An empty list stays an empty array, whereas a value that is no list becomes null, so callers can
// meet both.
TEST(MediationResponse, PingListsAndQdataAreKept) {
  auto config = parse(R"({"ad_networks": [], "qdata": "q1",
      "settings": {"imp_urls": ["http://i/@gw_qdata@"], "nofill_urls": [], "click_urls": "no list"}})");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->qdata(), "q1");
  ASSERT_TRUE(config->impressionURLs());
  EXPECT_EQ(config->impressionURLs()->count(), 1u);
  ASSERT_TRUE(config->noFillURLs());
  EXPECT_EQ(config->noFillURLs()->count(), 0u);
  EXPECT_FALSE(config->clickURLs());
  EXPECT_EQ(config->appKey(), "app-key");
}

// A single record without a usable id rejects the whole response. The last case names a working
// adapter, so its id, an object, is the only thing wrong with it.
TEST(MediationResponse, UnusableResponsesFailWithCodeSeven) {
  const char* cases[] = {
      R"({})",
      R"({"ad_networks": {"id": "1"}})",
      R"({"ad_networks": [{"data": {}}]})",
      R"({"ad_networks": [{"id": {"x": 1}, "adapters": ["ScriptedAdapter"]}]})",
  };
  for (const char* json : cases) {
    SCOPED_TRACE(json);
    std::shared_ptr<NSError> error;
    EXPECT_FALSE(parse(json, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), ORVRequestErrorDomain);
    EXPECT_EQ(error->code(), kORVErrorMediationDataError);
  }
  std::shared_ptr<NSError> error;
  parse(R"({"ad_networks": [{"data": {}}]})", &error);
  EXPECT_EQ(error->localizedDescription(),
            "The OrvMob Mediation response was invalid: An ad network config has no network ID.");
}

// Three entries give two configs: the one that is not an object is dropped without an error. A
// number as id becomes text, and an empty id is accepted although a missing one is not.
TEST(MediationResponse, NetworkRecordsFollowTheServerOrder) {
  std::shared_ptr<NSError> error;
  auto config = parse(R"({"ad_networks": [
      {"id": 12345, "adapters": ["ScriptedAdapter"], "data": {"pubid": "p1", "gwhirl_share_location": "1"},
       "allocation_id": "a1", "imp_urls": ["http://imp"], "extras": {"k": [1, 2]}, "ad": {"html": "<b>"}},
      "not an object",
      {"id": "", "adapters": ["ScriptedAdapter"]}]})",
                      &error);
  ASSERT_TRUE(config);
  EXPECT_FALSE(error);
  ASSERT_EQ(config->adNetworkConfigs()->count(), 2u);
  auto first = as<ORVMAdNetworkConfig>(config->adNetworkConfigs()->objectAtIndex(0));
  EXPECT_EQ(first->networkID(), "12345");
  EXPECT_EQ(first->publisherID(), "p1");
  EXPECT_EQ(first->allocationID(), "a1");
  EXPECT_EQ(first->adapterClass(), NSClassFromString("ScriptedAdapter"));
  EXPECT_EQ(first->impressionURLs()->count(), 1u);
  ASSERT_TRUE(first->extras());
  EXPECT_TRUE(first->ad());
  EXPECT_EQ(as<ORVMAdNetworkConfig>(config->adNetworkConfigs()->objectAtIndex(1))->networkID(), "");
}

TEST(MediationResponse, NetworkRecordsAreDeepCopies) {
  auto response = responseDictionary(R"({"ad_networks": [{"id": "1", "data": {"pubid": "p"}}]})");
  auto config = ORVMConfig::initWithAppKeyConfigDictError("k", response, nullptr);
  auto networks = as<NSArray>(response->objectForKey("ad_networks"));
  auto data = as<NSDictionary>(as<NSDictionary>(networks->objectAtIndex(0))->objectForKey("data"));
  auto credentials = as<ORVMAdNetworkConfig>(config->adNetworkConfigs()->firstObject())->credentials();
  ASSERT_TRUE(data && credentials);
  // Different pointers but equal contents, compared on the inner dictionary because a shallow copy
  // of the record would still share it.
  EXPECT_NE(credentials.get(), data.get());
  EXPECT_TRUE(credentials->isEqual(data.get()));
}

// The first usable name in the list wins. An unknown name is passed over silently if a later one
// works, but an old adapter is reported even then. A network left without an adapter stays in the
// config with a null class, and parsing reports no error.
TEST(MediationResponse, AdapterChoiceAndItsMessages) {
  struct {
    const char* adapters;
    const char* chosen;
    const char* message;
  } cases[] = {
      {R"(["Unlinked", "ScriptedAdapter"])", "ScriptedAdapter", nullptr},
      {R"(["OldStyleAdapter", "ScriptedAdapter"])", "ScriptedAdapter",
       "<Orvane> Ad network adapter OldStyleAdapter implements an old API. Please update the adapter."},
      {R"(["OldStyleAdapter"])", nullptr,
       "<Orvane> Ad network adapter OldStyleAdapter implements an old API. Please update the adapter. No valid "
       "adapters found for this ad network."},
      {R"(["NonConformingAdapter"])", nullptr, "Cannot find an ad network adapter with the name(s): "},
      // Registering the protocol's name does not make a class an adapter.
      {R"(["PretendAdapter"])", nullptr, "Cannot find an ad network adapter with the name(s): "},
      {R"(["PretendAdapter", "ScriptedAdapter"])", "ScriptedAdapter", nullptr},
      {R"(null)", nullptr, "Cannot find an ad network adapter with the name(s): (null). Remember to link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adapters);
    // Made anew in each round, so the lines counted below belong to this case alone.
    LogCapture log;
    std::shared_ptr<NSError> error;
    auto config = parse(std::string(R"({"ad_networks": [{"id": "n", "adapters": )") + c.adapters + "}]}", &error);
    ASSERT_TRUE(config);
    EXPECT_FALSE(error);
    ASSERT_EQ(config->adNetworkConfigs()->count(), 1u);
    auto network = as<ORVMAdNetworkConfig>(config->adNetworkConfigs()->firstObject());
    EXPECT_EQ(network->adapterClass(), c.chosen ? NSClassFromString(c.chosen) : nullptr);
    if (c.message) {
      // One line even when there are two things to say: for a lone OldStyleAdapter the old API
      // message and the "No valid adapters" message are joined.
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_NE(log.lines()[0].find(c.message), std::string::npos) << log.lines()[0];
      if (c.chosen) {
        EXPECT_EQ(log.lines()[0].find("No valid"), std::string::npos);
      }
    } else {
      EXPECT_TRUE(log.lines().empty());
    }
  }
}

}  // namespace
