// A banner whose ad server answers with a mediation response naming the HTML
// network: the snippets stand in the response, load into the adapter's own
// web view, and either render (the banner shows them), stay blank (never
// delivered) or pass back (the next network is asked). The waterfall's exit
// codes come back to the server with its pings.
#include <gtest/gtest.h>

#include <map>

#include "ads/foundation/ORVURLAdditions.h"
#include "ads/mediation/ORVMAdNetworkAdapter.h"
#include "ads/slot/ORVBannerView.h"
#include "ads/web/ORVWebView.h"
#include "tests/ads/slot/ViewabilityScene.h"
#include "tools/adserver/AdServerHTMLNetwork.h"

namespace {

constexpr double kRoadTimeout = 60;

class BannerEvents : public ORVBannerViewDelegate {
 public:
  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>&) override { ++received; }
  void adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>&,
                                         const std::shared_ptr<NSError>& error) override {
    failures.push_back(error);
  }
  std::string failureText() const {
    std::string text;
    for (const auto& error : failures) text += error->description() + "\n";
    return text;
  }
  int received = 0;
  std::vector<std::shared_ptr<NSError>> failures;
};

// The pixels in the rendering snippet's purple.
std::size_t snippetColouredPixels(const RGBABitmap& bitmap) {
  return bitmap.countPixels([](const RGBAPixel& p) { return p.alpha > 200 && p.red > 80 && p.green < 60; });
}

// Banners in a key window of an active application, on the loopback ad
// server; each load is a new banner. Unless a road times its networks out
// itself, each network has the road's whole limit: its time runs from the
// moment it is asked, and the first look at its new page waits for a web
// process to start, which on a busy machine takes most of the server's
// usual ten seconds.
class HTMLNetworkBanner {
 public:
  void load(const std::vector<HTMLNetwork>& networks, int networkTimeoutMillis = static_cast<int>(kRoadTimeout * 1000)) {
    if (banner) banner->removeFromSuperview();
    banner = ORVBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, 0));
    events = std::make_shared<BannerEvents>();
    for (const char* path : {kHTMLNetworkImpressionPath, kHTMLNetworkNoFillPath}) {
      pingsBefore[path] = scene.ads.server.requestsTo(path).size();
    }
    scene.ads.server.setAdResponse(htmlNetworkMediationAd(networks, networkTimeoutMillis));
    ORVServerHosts::setAdExchangeHost(scene.ads.server.plainHost());
    banner->setRootViewController(scene.rootController);
    scene.rootView()->addSubview(banner);
    banner->setAdUnitID(std::string("ov-app-pub-1/2"));
    banner->setDelegate(events);
    banner->loadRequest(ORVRequest::request());
  }

  bool answered() const {
    return runMainLoopUntil([&] { return events->received > 0 || !events->failures.empty(); }, kRoadTimeout);
  }
  // Waits for a ping of this load.
  bool pinged(const char* path) const {
    return runMainLoopUntil([&] { return scene.ads.server.requestsTo(path).size() > pingsBefore.at(path); },
                            kRoadTimeout);
  }
  // The query of the one ping of this load to the path.
  std::shared_ptr<NSDictionary> pingQuery(const char* path) const {
    auto requests = scene.ads.server.requestsTo(path);
    if (requests.size() != pingsBefore.at(path) + 1) return nullptr;
    return orv_dictionaryFromQueryParametersAndConvertKeysToLowercase(
        *NSURL::URLWithString(scene.ads.server.httpOrigin() + requests.back().target), false);
  }
  static std::string text(const std::shared_ptr<NSDictionary>& query, const char* key) {
    auto value = query ? std::dynamic_pointer_cast<NSString>(query->objectForKey(key)) : nullptr;
    return value ? value->str() : "(none)";
  }

  ViewabilityScene scene;
  std::shared_ptr<ORVBannerView> banner;
  std::shared_ptr<BannerEvents> events;
  std::map<std::string, std::size_t> pingsBefore;
};

TEST(HTMLNetworkRoad, TheRegistryFindsTheHTMLAdapterInAProgramThatDoesNotNameIt) {
  const NSClass* cls = NSClassFromString(kHTMLNetworkAdapterName);
  ASSERT_TRUE(cls);
  EXPECT_TRUE(ORVMAdNetworkAdapter::classIsAdapterClass(cls));
  auto names = ORVMAdNetworkAdapter::availableAdapterNames();
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->count(kHTMLNetworkAdapterName));
}

TEST(HTMLNetworkRoad, ARenderingSnippetIsDeliveredAsTheBanner) {
  HTMLNetworkBanner road;
  road.load({{"exchange", HTMLSnippet::Renders, true}});
  ASSERT_TRUE(road.answered());
  ASSERT_EQ(road.events->received, 1) << road.events->failureText();

  auto shown = road.banner->mediatedAdView();
  ASSERT_TRUE(shown);
  auto webView = std::dynamic_pointer_cast<UIWebView>(shown);
  ASSERT_TRUE(webView) << "the snippet's web view is the banner";
  EXPECT_FALSE(std::dynamic_pointer_cast<ORVWebView>(shown)) << "a plain web view, not an ad web view";
  EXPECT_EQ(webView->frame().size, CGSizeMake(320, 50));
  EXPECT_GT(snippetColouredPixels(webView->snapshot()), 320u * 50 / 2);

  ASSERT_TRUE(road.pinged(kHTMLNetworkImpressionPath));
  auto impression = road.pingQuery(kHTMLNetworkImpressionPath);
  EXPECT_EQ(HTMLNetworkBanner::text(impression, "ad_network_id"), "exchange");
  EXPECT_EQ(HTMLNetworkBanner::text(impression, "aec"), "0");
}

TEST(HTMLNetworkRoad, APassbackAsksTheNextNetwork) {
  const struct {
    const char* name;
    HTMLNetwork passingBack;
  } cases[] = {
      // The page goes to the passback address without its trailing "/" and
      // with a query: still the passback.
      {"to its passback address", {"first", HTMLSnippet::Passback, true}},
      {"to a passback: address", {"first", HTMLSnippet::PassbackScheme, false}},
  };
  HTMLNetworkBanner road;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    road.load({c.passingBack, {"second", HTMLSnippet::Renders, false}});
    ASSERT_TRUE(road.answered());
    ASSERT_EQ(road.events->received, 1) << road.events->failureText();
    ASSERT_TRUE(road.pinged(kHTMLNetworkImpressionPath));
    auto impression = road.pingQuery(kHTMLNetworkImpressionPath);
    EXPECT_EQ(HTMLNetworkBanner::text(impression, "ad_network_id"), "second");
    EXPECT_EQ(HTMLNetworkBanner::text(impression, "aec"), "1,0") << "the first network had no ad";
    EXPECT_TRUE(road.scene.ads.server.requestsTo(std::string(kHTMLNetworkPassbackPath) + "first").empty())
        << "the passback navigation is refused, not loaded";
  }
}

TEST(HTMLNetworkRoad, ABlankSnippetIsNeverDelivered) {
  HTMLNetworkBanner road;
  road.load({{"blank", HTMLSnippet::Blank, false}}, 1500);
  ASSERT_TRUE(road.answered());
  EXPECT_EQ(road.events->received, 0);
  ASSERT_EQ(road.events->failures.size(), 1u) << road.events->failureText();
  auto shown = road.banner->adView();
  EXPECT_FALSE(std::dynamic_pointer_cast<UIWebView>(shown) && !std::dynamic_pointer_cast<ORVWebView>(shown))
      << "the snippet's web view is not shown";
  ASSERT_TRUE(road.pinged(kHTMLNetworkNoFillPath)) << road.events->failureText();
  EXPECT_EQ(HTMLNetworkBanner::text(road.pingQuery(kHTMLNetworkNoFillPath), "aec"), "3") << "the network timed out";

  // Behind a blank network, the next one is asked once it has timed out.
  road.load({{"blank", HTMLSnippet::Blank, false}, {"second", HTMLSnippet::Renders, false}}, 1500);
  ASSERT_TRUE(road.answered());
  ASSERT_EQ(road.events->received, 1) << road.events->failureText();
  ASSERT_TRUE(road.pinged(kHTMLNetworkImpressionPath));
  auto impression = road.pingQuery(kHTMLNetworkImpressionPath);
  EXPECT_EQ(HTMLNetworkBanner::text(impression, "ad_network_id"), "second");
  EXPECT_EQ(HTMLNetworkBanner::text(impression, "aec"), "3,0");
}

}  // namespace
