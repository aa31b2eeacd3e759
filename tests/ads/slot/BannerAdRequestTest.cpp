// A banner's ad request as the ad server receives it: the banner asks the
// SDK-core page of the loopback ad server for its ad URL, and the request
// built from the banner's parameters arrives at the server.
#include <gtest/gtest.h>

#include "ads/foundation/ORVURLAdditions.h"
#include "ads/slot/ORVBannerView.h"
#include "ads/slot/ORVSlot.h"
#include "ads/web/ORVSDKCoreController.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/UIViewController.h"
#include "tests/ads/web/SDKCoreTestSupport.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"

namespace {

// Long enough for a web engine starting up on a loaded machine.
constexpr double kRequestTimeout = 60;

std::vector<std::string> heardPaths(const AdServer& server) {
  std::vector<std::string> paths;
  for (const auto& recorded : server.requests()) paths.push_back(recorded.request.path);
  return paths;
}

TEST(BannerAdRequest, CarriesTheBannersFrameAndBounds) {
  TemporaryHome home;
  TrustedAdServer ads;
  auto banner = ORVBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(12, 430));
  auto root = std::make_shared<UIViewController>();
  banner->setRootViewController(root);
  banner->setAdUnitID(std::string("ov-app-pub-1/2"));
  LogCapture log(true);
  banner->loadRequest(ORVRequest::request());
  ASSERT_TRUE(runMainLoopUntil([&] { return !ads.server.requestsTo(AdServer::kAdPath).empty(); }, kRequestTimeout))
      << "the slot's state " << banner->slot()->state() << ", the SDK-core page's "
      << ORVSDKCoreController::sharedInstance()->activeSDKCoreWebView()->state() << ", the server heard "
      << testing::PrintToString(heardPaths(ads.server)) << ", the log " << testing::PrintToString(log.lines());

  const std::string target = ads.server.requestsTo(AdServer::kAdPath)[0].target;
  auto query = orv_dictionaryFromQueryParametersAndConvertKeysToLowercase(
      *NSURL::URLWithString(ads.server.httpOrigin() + target), false);
  ASSERT_TRUE(query) << target;
  const struct {
    const char* key;
    double x, y, w, h;
  } cases[] = {
      {"ad_frame", 12, 430, 320, 50},
      {"ad_bounds", 0, 0, 320, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto text = std::dynamic_pointer_cast<NSString>(query->objectForKey(c.key));
    ASSERT_TRUE(text) << target;
    auto rectangle =
        std::dynamic_pointer_cast<NSDictionary>(NSJSONSerialization::JSONObjectWithData(*NSData::dataWithString(text->str())));
    ASSERT_TRUE(rectangle) << text->str();
    EXPECT_EQ(rectangle->count(), 4u) << text->str();
    auto number = [&](const char* name) {
      auto value = std::dynamic_pointer_cast<NSNumber>(rectangle->objectForKey(name));
      return value ? value->doubleValue() : -1;
    };
    EXPECT_EQ(number("x"), c.x);
    EXPECT_EQ(number("y"), c.y);
    EXPECT_EQ(number("w"), c.w);
    EXPECT_EQ(number("h"), c.h);
  }
}

// The second banner of a run, after the ad server went away and came back
// on another host, asked the SDK-core page from the first server for its
// URL: the page built it for the server that was gone.
TEST(BannerAdRequest, ReachesTheAdServerOnItsNewHostOnceTheOldOneWentAway) {
  TemporaryHome home;
  auto root = std::make_shared<UIViewController>();
  auto requestAd = [&] {
    auto banner = ORVBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, 430));
    banner->setRootViewController(root);
    banner->setAdUnitID(std::string("ov-app-pub-1/2"));
    banner->loadRequest(ORVRequest::request());
    return banner;
  };
  {
    TrustedAdServer gone;
    auto banner = requestAd();
    ASSERT_TRUE(runMainLoopUntil([&] { return !gone.server.requestsTo(AdServer::kAdPath).empty(); }, kRequestTimeout));
  }
  TrustedAdServer moved;
  auto banner = requestAd();
  ASSERT_TRUE(runMainLoopUntil([&] { return !moved.server.requestsTo(AdServer::kAdPath).empty(); }, kRequestTimeout));
  EXPECT_EQ(moved.server.requestsTo(AdServer::kSDKCorePagePath).size(), 1u) << "the page came from the new host";
}

}  // namespace
