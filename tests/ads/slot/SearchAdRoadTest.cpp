// A search ad from end to end: the search request's query and look reach
// the loopback ad server as the ad request's extras, and the ad it answers
// is shown in a search banner view.
#include <gtest/gtest.h>

#include <map>

#include "ads/slot/ORVSearchBannerView.h"
#include "ads/slot/ORVSearchRequest.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "tests/ads/slot/ViewabilityScene.h"
#include "tools/adserver/AdServerOPM.h"

namespace {

// Counts the ads the banner reports, which gives the test a condition to wait on.
class ReceivedSearchAds : public ORVBannerViewDelegate {
 public:
  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>&) override { ++received; }
  int received = 0;
};

TEST(SearchAdRoad, TheServerReceivesTheQueryAndTheLookAsExtras) {
  ViewabilityScene scene;
  // Captured from the start so that a failed wait for the ad can print what was logged on the way.
  LogCapture log;
  auto search = ORVSearchRequest::init();
  search->setQuery(std::string("tree frogs & toads"));
  search->setBackgroundGradientFromToColor(UIColor::colorWithRed(1, 0, 0, 1), UIColor::colorWithWhite(1, 1));
  // Components are multiplied by 255 and cut off: 0.5 gives 127.5, then 127, so the header colour
  // is sent as "#007fff". The border colour 0.2, 0.4, 0.8 gives 51, 102, 204, which is "#3366cc".
  search->setHeaderColor(UIColor::colorWithRed(0, 0.5, 1, 1));
  search->setDescriptionTextColor(UIColor::blackColor());
  search->setAnchorTextColor(UIColor::colorWithWhite(0.5, 1));
  search->setFontFamily(std::string("Georgia"));
  search->setHeaderTextSize(18);
  search->setBorderColor(UIColor::colorWithRed(0.2, 0.4, 0.8, 1));
  // Border type and call button colour are set as numbers but sent as words: 3 becomes "solid" and
  // the 2 below becomes "dark".
  search->setBorderType(3);
  search->setBorderThickness(2);
  search->setCustomChannels(std::string("nature+amphibians"));
  search->setCallButtonColor(2);

  auto banner = ORVSearchBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, 100));
  auto ads = std::make_shared<ReceivedSearchAds>();
  banner->setDelegate(ads);
  banner->setRootViewController(scene.rootController);
  banner->setAdUnitID(std::string("ov-app-pub-1/4"));
  scene.rootView()->addSubview(banner);
  // The request copies the values the search holds at this moment, so the setters have to come
  // before it.
  banner->loadRequest(search->request());

  // Waiting for the received ad covers the whole round trip. By then the server has recorded the
  // ad request, so its list can be read without another wait.
  ASSERT_TRUE(runMainLoopUntil([&] { return ads->received == 1; }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  const auto adRequests = scene.ads.server.requestsTo(AdServer::kAdPath);
  ASSERT_EQ(adRequests.size(), 1u);
  const auto extrasText = adServerQueryValue(adRequests[0], "extras");
  ASSERT_TRUE(extrasText);
  // The extras travel as JSON text inside one query parameter. The space and the "&" in the query
  // text must survive that trip, or the text would be cut or fail to parse. The cast gives null
  // when the JSON is not an object.
  auto extras = std::dynamic_pointer_cast<NSDictionary>(
      NSJSONSerialization::JSONObjectWithData(*NSData::dataWithString(*extrasText)));
  ASSERT_TRUE(extras) << *extrasText;

  std::map<std::string, std::string> received;
  // Values are flattened to their descriptions, so a number 18 and a text "18" compare alike.
  for (const auto& entry : *extras) received[entry.key->description()] = entry.value->description();
  const std::map<std::string, std::string> expected = {
      {"q", "tree frogs & toads"}, {"gradientfrom", "#ff0000"}, {"gradientto", "#ffffff"},
      {"hcolor", "#007fff"},       {"dcolor", "#000000"},       {"acolor", "#7f7f7f"},
      {"font", "Georgia"},         {"headersize", "18"},        {"bcolor", "#3366cc"},
      {"btype", "solid"},          {"bthick", "2"},             {"channel", "nature+amphibians"},
      {"callbuttoncolor", "dark"},
  };
  // The whole maps are compared, so a surplus key fails as well, for example a "bgcolor" sent
  // beside the gradient.
  EXPECT_EQ(received, expected);
  banner->removeFromSuperview();
}

}  // namespace
