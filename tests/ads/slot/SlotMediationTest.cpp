/*
 * Drives a banner slot through mediation with ready-made server answers and checks what comes out
 * at the far end. One test has the slot create a recording adapter from the class name in the
 * network list, then compares what the adapter read from its connector with what was set on the
 * request. The other sends an empty network list and expects a ping at a loopback server and an
 * error at the owner. Results arrive only while the main loop runs, so both tests wait before they
 * look.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVServerHosts.h"
#include "ads/mediation/ORVMAdNetworkAdapter.h"
#include "ads/slot/ORVSlot.h"
#include "tests/ads/slot/SlotRoadTestSupport.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/servers/HTTPTestServer.h"

namespace {

class TargetingTestExtras : public ORVAdNetworkExtras {
 public:
  NS_DECLARE_CLASS(TargetingTestExtras)
};

// What a network learns of the publisher's request when the slot asks it for
// a banner.
struct LearnedTargeting {
  // getBannerWithSize fills these fields by position, so their order has to match its initializer
  // list. Latitude and longitude swapped there would still compile.
  bool testMode = false;
  id extras;
  long long gender = 0;
  std::shared_ptr<NSDate> birthday;
  bool hasLocation = false;
  double latitude = 0;
  double longitude = 0;
  std::shared_ptr<NSArray> keywords;
  std::shared_ptr<NSNumber> childDirected;
};

class TargetingRecordingAdapter : public NSObject, public ORVMAdNetworkAdapterProtocol {
 public:
  NS_DECLARE_CLASS(TargetingRecordingAdapter)
  static std::string adapterVersion() { return "1.0"; }
  // The extras class is named by a string, so renaming TargetingTestExtras means changing it here
  // too.
  static std::optional<std::string> networkExtrasClass() { return "TargetingTestExtras"; }
  // The test never holds the adapter instance, so the result travels through this static. An empty
  // optional means no banner was asked for yet, which is what the test waits on.
  static std::optional<LearnedTargeting>& learned() {
    static std::optional<LearnedTargeting> targeting;
    return targeting;
  }

  void initWithORVMAdNetworkConnector(const std::weak_ptr<ORVMAdNetworkConnectorProtocol>& connector) override {
    connector_ = connector;
  }
  void getBannerWithSize(ORVMAdSize) override {
    // The connector is held weakly. Once it is gone, or stopBeingDelegate has dropped it, nothing
    // is recorded and learned() stays as it was.
    auto connector = connector_.lock();
    if (!connector) return;
    learned() = LearnedTargeting{connector->testMode(),       connector->networkExtras(),
                                 connector->userGender(),     connector->userBirthday(),
                                 connector->userHasLocation(), connector->userLatitude(),
                                 connector->userLongitude(),  connector->userKeywords(),
                                 connector->childDirectedTreatment()};
  }
  void getInterstitial() override {}
  void stopBeingDelegate() override { connector_.reset(); }
  bool isBannerAnimationOK(long long) override { return true; }
  void presentInterstitialFromRootViewController(const std::shared_ptr<UIViewController>&) override {}

 private:
  std::weak_ptr<ORVMAdNetworkConnectorProtocol> connector_;
};
// The JSON network list knows the adapter only by name, hence the registration.
ORVM_REGISTER_ADAPTER_CLASS(TargetingRecordingAdapter);

const Headers kMediationHeaders = {{"X-Orma-Mediation", "1"}, {"Content-Type", "application/json"}};

class SlotMediation : public ::testing::Test {
 protected:
  void SetUp() override {
    slot = bannerSlotOwnedBy(owner);
  }
  // The event host is set through a static call and would outlast the test, leaving later tests to
  // ping a server that no longer exists.
  void TearDown() override { ORVServerHosts::resetToEnvironment(); }

  // Declared before the slot: members are destroyed in reverse order, so this reference to the
  // owner outlasts the fixture's reference to the slot.
  std::shared_ptr<SlotRoadOwner> owner = std::make_shared<SlotRoadOwner>();
  std::shared_ptr<ORVSlot> slot;
};

TEST_F(SlotMediation, TheMediatedNetworkLearnsTheTargetingOfThePublishersRequest) {
  auto request = readyMadeAdRequest(R"({"ad_type": "banner", "ad_networks": [
      {"id": "n1", "adapters": ["TargetingRecordingAdapter"], "data": {"gwhirl_share_location": "1"}}]})",
                                    kMediationHeaders);
  // Listing the current device as a test device is what makes testMode come out true below.
  request->setTestDevices(NSArray::arrayWithObjects({NSStr(ORVDevice::currentDevice()->deviceIdentifier())}));
  auto extras = std::make_shared<TargetingTestExtras>();
  request->registerAdNetworkExtras(extras);
  request->setGender(kORVGenderFemale);
  auto birthday = NSDate::dateWithTimeIntervalSince1970(631152000);
  request->setBirthday(birthday);
  request->setLocationWithLatitude(48.2, 16.37, 25);
  request->addKeyword("maps");
  request->tagForChildDirectedTreatment(true);
  // A value left from an earlier run in the same process would end the wait below at once.
  TargetingRecordingAdapter::learned().reset();

  slot->loadRequestAutoRefresh(request, false);
  ASSERT_TRUE(runMainLoopUntil([] { return TargetingRecordingAdapter::learned().has_value(); }, 5));

  const LearnedTargeting& learned = *TargetingRecordingAdapter::learned();
  EXPECT_TRUE(learned.testMode);
  EXPECT_EQ(learned.extras, extras);
  EXPECT_EQ(learned.gender, kORVGenderFemale);
  ASSERT_TRUE(learned.birthday);
  EXPECT_EQ(learned.birthday->timeIntervalSince1970(), 631152000);
  EXPECT_TRUE(learned.hasLocation);
  EXPECT_DOUBLE_EQ(learned.latitude, 48.2);
  EXPECT_DOUBLE_EQ(learned.longitude, 16.37);
  ASSERT_TRUE(learned.keywords);
  ASSERT_EQ(learned.keywords->count(), 1u);
  EXPECT_EQ(as<NSString>(learned.keywords->objectAtIndex(0))->str(), "maps");
  ASSERT_TRUE(learned.childDirected);
  EXPECT_TRUE(learned.childDirected->boolValue());
}

TEST_F(SlotMediation, AnEmptyNetworkListPingsNoFillToTheConfiguredEventHost) {
  HTTPTestServer eventHost;
  eventHost.setFallback([](const auto&) { return HTTPTestServer::Response::text(""); });
  ORVServerHosts::setAdEventHost("127.0.0.1:" + std::to_string(eventHost.port()));

  slot->loadRequestAutoRefresh(readyMadeAdRequest(R"({"ad_type": "banner", "ad_networks": []})", kMediationHeaders),
                               false);
  ASSERT_TRUE(runMainLoopUntil([&] { return !eventHost.requests().empty(); }, 5));

  const auto ping = eventHost.requests().front();
  EXPECT_EQ(ping.path, "/nofill");
  // rfind with position 0 tests for a prefix, so parameters after ad_loc may vary.
  EXPECT_EQ(ping.target.rfind("/nofill?ad_loc=ov-app-pub-1/2&", 0), 0u) << ping.target;
  // There is no second wait: the owner must have been told by the time the ping is seen at the
  // server.
  ASSERT_FALSE(owner->events.empty());
  EXPECT_EQ(owner->events[0].error->code(), kORVErrorMediationNoFill);
}

}  // namespace
