// Mediation from end to end with the loopback ad server: the server answers a
// publisher's banner or interstitial with a mediation response, and the
// waterfall serves it through the client's own ad serving (a nested banner or
// interstitial asking the same server again) or through publisher custom
// events; broken responses fail the publisher's ad without harm. This program
// names neither built-in adapter class: it finds them through the registry.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVServerHosts.h"
#include "ads/mediation/ORVCustomEventClass.h"
#include "ads/mediation/ORVMAdNetworkAdapter.h"
#include "ads/slot/ORVBannerView.h"
#include "ads/web/ORVBannerWebViewDelegate.h"
#include "ads/web/ORVOpener.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSPercentEncoding.h"
#include "tests/ads/slot/InterstitialRoad.h"
#include "tests/support/web/PageElementTaps.h"
#include "tests/support/ui/URLOpening.h"
#include "tools/adserver/AdServerMediation.h"

namespace {

// A banner network of the publisher's own that shows a plain view.
class RoadBannerEvent : public NSObject, public ORVCustomEventBanner {
 public:
  // The class name declared here is what a response's "class_name" refers to, so renaming the
  // class means changing the JSON in the tests as well.
  NS_DECLARE_CLASS(RoadBannerEvent)
  static UIViewPtr& lastView() {
    // One view for the whole process, kept from test to test. A non-null value may therefore stem
    // from an earlier test; comparing it with the banner's mediatedAdView() is what ties it to the
    // current one.
    static UIViewPtr view;
    return view;
  }
  void requestBannerAd(ORVMAdSize size, const std::optional<std::string>&, const std::optional<std::string>&,
                       const std::shared_ptr<ORVCustomEventRequest>&) override {
    // The view takes the size the waterfall asked for and is stored before the delegate hears of
    // it, so the static holds the very object that is handed over.
    lastView() = std::make_shared<UIView>(CGRectMake(0, 0, size.size.width, size.size.height));
    // Answers inside the request call itself, so the waterfall has to cope with a network that
    // succeeds before requestBannerAd returns.
    if (auto delegate = this->delegate()) delegate->customEventBannerDidReceiveAd(this, lastView());
  }
};
ORV_REGISTER_CUSTOM_EVENT_CLASS(RoadBannerEvent);

// A banner network of the publisher's own that never has an ad.
class EmptyRoadBannerEvent : public NSObject, public ORVCustomEventBanner {
 public:
  NS_DECLARE_CLASS(EmptyRoadBannerEvent)
  void requestBannerAd(ORVMAdSize, const std::optional<std::string>&, const std::optional<std::string>&,
                       const std::shared_ptr<ORVCustomEventRequest>&) override {
    // The failure is reported from inside the request call, with no turn of the main loop in
    // between. The error's domain and code are the publisher's own and are not looked at by the
    // tests, which see only that the next network is asked.
    if (auto delegate = this->delegate()) {
      delegate->customEventBannerDidFailAd(this, NSError::errorWithDomain("publisher.events", 1));
    }
  }
};
ORV_REGISTER_CUSTOM_EVENT_CLASS(EmptyRoadBannerEvent);

// A banner network of the publisher's own whose code throws when asked.
class ThrowingRoadBannerEvent : public NSObject, public ORVCustomEventBanner {
 public:
  NS_DECLARE_CLASS(ThrowingRoadBannerEvent)
  void requestBannerAd(ORVMAdSize, const std::optional<std::string>&, const std::optional<std::string>&,
                       const std::shared_ptr<ORVCustomEventRequest>&) override {
    // Derived from std::exception, so there is a text to log; the throwing test expects exactly
    // these words after the class name.
    throw std::runtime_error("the publisher's network is down");
  }
};
ORV_REGISTER_CUSTOM_EVENT_CLASS(ThrowingRoadBannerEvent);

// One whose making throws already, with something that is no exception class.
class UnmakeableRoadBannerEvent : public NSObject, public ORVCustomEventBanner {
 public:
  // The int has no what(), so the log can only speak of "an unknown exception". The constructor
  // never finishes, hence the empty requestBannerAd below is not reached.
  NS_DECLARE_CLASS(UnmakeableRoadBannerEvent)
  UnmakeableRoadBannerEvent() { throw 42; }
  void requestBannerAd(ORVMAdSize, const std::optional<std::string>&, const std::optional<std::string>&,
                       const std::shared_ptr<ORVCustomEventRequest>&) override {}
};
ORV_REGISTER_CUSTOM_EVENT_CLASS(UnmakeableRoadBannerEvent);

// A class of the publisher's that is no custom event.
class RoadHelper : public NSObject {
 public:
  NS_DECLARE_CLASS(RoadHelper)
};
// Registered by hand as a plain class, so looking up the name succeeds and the failure comes from
// the later check that it is a custom event. An unregistered name, such as "NoRoadEvent", takes
// the other path and is logged as not found.
NS_REGISTER_CLASS(NSClassDescription::of<RoadHelper>());

// Writes down the banner callbacks in the order they come. The tests compare the whole list, so a
// repeated or unexpected callback among the four fails them; a callback not overridden here leaves
// no trace.
class RecordingBannerDelegate : public ORVBannerViewDelegate {
 public:
  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>&) override { calls.push_back("adViewDidReceiveAd"); }
  void adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>&,
                                         const std::shared_ptr<NSError>& error) override {
    calls.push_back("adViewDidFailToReceiveAdWithError");
    this->error = error;
  }
  void adViewWillPresentScreen(const std::shared_ptr<ORVBannerView>&) override {
    calls.push_back("adViewWillPresentScreen");
  }
  void adViewWillLeaveApplication(const std::shared_ptr<ORVBannerView>&) override {
    calls.push_back("adViewWillLeaveApplication");
  }
  std::vector<std::string> calls;
  // The error of the latest failure; null until one is reported, so tests first assert the failure
  // callback and then read it.
  std::shared_ptr<NSError> error;
};

// The decoded value of a key of the request's query; nothing when absent.
std::optional<std::string> queryText(const AdServer::Request& request, const std::string& key) {
  const std::string& target = request.target;
  // The "=" belongs to the needle so that a key which merely begins with the wanted name does not
  // match.
  const std::string needle = key + "=";
  // The search goes on past matches inside longer names. For "id" in "/x?pubid=7&id=3" the first
  // hit follows a "b" and is passed over; the second follows "&" and gives "3".
  for (std::size_t at = target.find(needle); at != std::string::npos; at = target.find(needle, at + 1)) {
    if (at > 0 && (target[at - 1] == '?' || target[at - 1] == '&')) {
      const std::size_t start = at + needle.size();
      // For "kw" in "/p?kw=a%20b&x=1" the value starts at 6 and the "&" stands at 11, so five
      // characters, "a%20b", are decoded to "a b". With no further "&", find gives npos and the
      // huge count that results is cut by substr to the end of the target.
      return stringByRemovingPercentEncoding(target.substr(start, target.find('&', start) - start));
    }
  }
  return std::nullopt;
}

// Null when the key is absent. Callers narrow the result with as<> to the list or dictionary they
// expect.
id queryJSON(const AdServer::Request& request, const std::string& key) {
  auto text = queryText(request, key);
  return text ? NSJSONSerialization::JSONObjectWithData(*NSData::dataWithString(*text)) : nullptr;
}

// Gives "(no text)" when the value is no dictionary, lacks the key or holds something other than a
// string, so that a comparison fails with a readable message instead of following a null pointer.
std::string textAt(const id& dictionary, const char* key) {
  auto found = as<NSDictionary>(dictionary);
  auto value = found ? as<NSString>(found->objectForKey(key)) : nullptr;
  return value ? value->str() : "(no text)";
}

// Lets one publisher's banner or interstitial load against the loopback server. A test queues the
// mediation response, loads, waits for the delegate, and then reads what the server was asked: ad
// requests show what a nested ad sent, and pings show which network was credited. Unlike the other
// interstitial tests, SetUp serves no ad, so each test must call serveMediation before loading.
class MediationRoad : public InterstitialRoad {
 protected:
  // The built-in ping templates go to the configured event host.
  void SetUp() override { ORVServerHosts::setAdEventHost(scene.ads.server.plainHost()); }
  // Interstitial tests never make a banner, hence the check. The banner leaves the view tree
  // before the base class does its own cleaning up.
  void TearDown() override {
    if (banner) banner->removeFromSuperview();
    InterstitialRoad::TearDown();
  }

  // The mediation response answers the first ad request; every later one
  // gets the plain HTML ad.
  void serveMediation(const AdServer::Response& mediation, AdServer::Response ad = AdServer::htmlAd()) {
    scene.ads.server.queueAdResponse(mediation);
    scene.ads.server.setAdResponse(std::move(ad));
  }
  // Root controller, unit, delegate and place in the view tree are settled before loadRequest, so
  // that an answer finds its listener whenever it comes. A second call replaces the banner member;
  // the caller takes the former one off the screen first.
  void showBanner(const std::shared_ptr<ORVRequest>& request = ORVRequest::request()) {
    banner = ORVBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, 430));
    banner->setRootViewController(scene.rootController);
    banner->setAdUnitID(std::string("ov-app-pub-1/2"));
    banner->setDelegate(bannerDelegate);
    scene.rootView()->addSubview(banner);
    banner->loadRequest(request);
  }
  // True after a failure or a click as well as after an ad, so each test goes on to assert the
  // exact list of calls.
  bool bannerAnswered() const { return !bannerDelegate->calls.empty(); }
  // The mediation pings of one kind the server received.
  std::vector<AdServer::Request> mediationPings(const std::string& kind) const {
    // The kind is read from the "mediation" parameter and not from the path: no-fill pings, for
    // instance, go to the impression path with mediation=nofill. The result lists requests by path
    // first, so it does not give the order of arrival across both paths.
    std::vector<AdServer::Request> found;
    for (const auto& path : {AdServer::kImpressionPath, AdServer::kClickPath}) {
      for (const auto& request : scene.ads.server.requestsTo(path)) {
        // An absent parameter compares unequal to the kind, so ordinary impression and click pings
        // are left out.
        if (queryText(request, "mediation") == kind) found.push_back(request);
      }
    }
    return found;
  }

  std::shared_ptr<ORVBannerView> banner;
  // Made anew with each fixture, and once more for each case of the broken-response test, so the
  // list starts empty.
  std::shared_ptr<RecordingBannerDelegate> bannerDelegate = std::make_shared<RecordingBannerDelegate>();
};

TEST_F(MediationRoad, ABannerServedByTheBuiltInNetworkAsksTheServerAgainWithTheNetworksParameters) {
  AdServer::Response nestedAd = AdServer::htmlAd();
  // Gives the nested ad a refresh rate of its own. Without it, the check below that the nested
  // slot has no reload timer could pass merely because nobody had asked for one.
  nestedAd.headers.emplace_back("X-Orma-Refresh-Rate", "30");
  serveMediation(adServerMediationFixture("built-in-banner"), nestedAd);
  auto request = ORVRequest::request();
  // Naming this very device makes the publisher's request a test request, which the nested request
  // must repeat as adtest=on.
  request->setTestDevices(NSArray::arrayWithObjects({NSStr(ORVDevice::currentDevice()->deviceIdentifier())}));
  auto publisherExtras = std::make_shared<ORVOrvMobExtras>();
  // "pub" has no rival and must arrive unchanged; "tint" is also set by the network, whose "teal"
  // must replace the "grey" given here.
  publisherExtras->setAdditionalParameters(
      NSDictionary::withStringKeys({{"pub", NSStr("p1")}, {"tint", NSStr("grey")}}));
  request->registerAdNetworkExtras(publisherExtras);
  // Gender, keyword and child-directed tag are set on the publisher's request only; finding them
  // in the nested request below shows that the adapter passes them on.
  request->setGender(kORVGenderFemale);
  request->addKeyword("maps");
  request->tagForChildDirectedTreatment(true);
  showBanner(request);
  ASSERT_TRUE(runMainLoopUntil([&] { return bannerAnswered(); }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  ASSERT_EQ(bannerDelegate->calls, std::vector<std::string>{"adViewDidReceiveAd"});

  const auto adRequests = scene.ads.server.requestsTo(AdServer::kAdPath);
  // Exactly two: the publisher's own request at index 0 and the nested banner's at index 1. The
  // checks below rely on that order.
  ASSERT_EQ(adRequests.size(), 2u);
  // Every adapter built into the program is named in the ad request.
  auto adapters = as<NSArray>(queryJSON(adRequests[0], "adapters"));
  ASSERT_TRUE(adapters) << adRequests[0].target;
  EXPECT_TRUE(adapters->containsObject(NSStr("ORVMAdapterOrvaneMobileAds").get()));
  EXPECT_TRUE(adapters->containsObject(NSStr("ORVMAdapterCustomEvents").get()));

  const AdServer::Request& nested = adRequests[1];
  // The network's unit, not the "ov-app-pub-1/2" which the publisher's banner was given.
  EXPECT_EQ(queryText(nested, "slotname"), "ov-app-pub-7/nested");
  EXPECT_EQ(queryText(nested, "adtest"), "on") << "the mediating request is a test request";
  EXPECT_EQ(queryText(nested, "cust_gender"), "2");
  EXPECT_EQ(queryText(nested, "kw"), R"(["maps"])");
  EXPECT_EQ(queryText(nested, "tag_for_child_directed_treatment"), "1");
  // The publisher's extras, then "mad_hac", then "gw", then the network's
  // text extras: its "gw" of "0" wins and its number is dropped.
  auto extras = queryJSON(nested, "extras");
  EXPECT_EQ(textAt(extras, "pub"), "p1");
  EXPECT_EQ(textAt(extras, "tint"), "teal");
  EXPECT_EQ(textAt(extras, "mad_hac"), "hac-7");
  EXPECT_EQ(textAt(extras, "gw"), "0");
  EXPECT_FALSE(as<NSDictionary>(extras)->objectForKey("rank"));
  auto signals = as<NSDictionary>(queryJSON(nested, "quality_signals"));
  ASSERT_TRUE(signals) << nested.target;
  auto mediation = signals->objectForKey("request");
  EXPECT_EQ(textAt(mediation, "mcan"), "ORVMAdapterOrvaneMobileAds");
  // One entry for each network of the response, in the response's order; a network without
  // adapters keeps its place as a null, so the second entry still belongs to the second network.
  auto networks = as<NSArray>(as<NSDictionary>(mediation)->objectForKey("man"));
  ASSERT_TRUE(networks);
  ASSERT_EQ(networks->count(), 2u);
  EXPECT_TRUE(isKindOf<NSNull>(networks->objectAtIndex(0))) << "the first network lists no adapters";
  auto builtIn = as<NSArray>(networks->objectAtIndex(1));
  ASSERT_TRUE(builtIn);
  EXPECT_EQ(builtIn->objectAtIndex(0)->description(), "ORVMAdapterOrvaneMobileAds");

  auto nestedBanner = std::dynamic_pointer_cast<ORVBannerView>(banner->mediatedAdView());
  ASSERT_TRUE(nestedBanner);
  EXPECT_TRUE(nestedBanner->createdOnMediationRequest());
  EXPECT_EQ(nestedBanner->adNetworkClassName(), "ORVMAdapterOrvaneMobileAds") << "its own slot is not mediating";
  EXPECT_FALSE(nestedBanner->slot()->reloadTimer()) << "the nested banner never refreshes by itself";
  EXPECT_TRUE(banner->slot()->reloadTimer()) << "the mediating slot refreshes on the response's schedule";
  EXPECT_EQ(banner->adNetworkClassName(), "ORVMAdapterOrvaneMobileAds");

  // The ping is a request of its own and may reach the server after the delegate has heard of the
  // ad, so it needs its own wait.
  ASSERT_TRUE(runMainLoopUntil([&] { return !mediationPings("impression").empty(); }, kViewabilityDeadline));
  // A copy, since mediationPings returns a temporary list; a reference to its front would dangle
  // after this statement.
  const auto impression = mediationPings("impression").front();
  EXPECT_EQ(queryText(impression, "net"), "built-in");
  // One number for each network asked, in order, separated by commas: "4" for the first, which was
  // passed over, and "0" for the second, which served the ad.
  EXPECT_EQ(queryText(impression, "aec"), "4,0");
}

// Follows a real tap from the nested banner's page through the adapter and the waterfall to the
// outer banner's delegate, and to the server as a ping.
TEST_F(MediationRoad, AClickInTheNestedBannerReachesThePublisherAndIsPingedOnce) {
  serveMediation(adServerMediationFixture("built-in-banner"), AdServer::htmlAd("click-through-browser.html"));
  showBanner();
  ASSERT_TRUE(runMainLoopUntil([&] { return bannerAnswered(); }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  auto nestedBanner = std::dynamic_pointer_cast<ORVBannerView>(banner->mediatedAdView());
  ASSERT_TRUE(nestedBanner);
  auto page = nestedBanner->webView();
  ASSERT_TRUE(page);
  // The tap looks for an element of the page, so the document must be complete first.
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return page->stringByEvaluatingJavaScriptFromString("document.readyState") == "complete"; },
      kViewabilityDeadline));

  runMainLoopFor(0.3);  // a touch within 0.15 s of the load is no click
  ASSERT_TRUE(tapPageElement(*scene.window, *page, "ad"));
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        // The landing page and the click ping are separate requests that may arrive in either
        // order, so the wait ends only when both are there.
        return !scene.ads.server.requestsTo(AdServer::kLandingPath).empty() && !mediationPings("click").empty();
      },
      kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  // The landing page opens on a screen within the application, so the publisher hears of a screen
  // and not of leaving the application.
  EXPECT_EQ(bannerDelegate->calls, (std::vector<std::string>{"adViewDidReceiveAd", "adViewWillPresentScreen"}));
  // The nested banner reports the click and the screen it opens; the
  // waterfall pings the network's click once.
  const auto clicks = mediationPings("click");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(queryText(clicks[0], "net"), "built-in");
  // Brings the opened screen's animation to its end, so that it is not still running when the
  // fixture is torn down.
  finishAllAnimations();
}

// The mediating slot's page asked for auto-click protection; the nested
// banner renders the network's own ad object without asking any page, so
// its protection can only come from the mediating slot: it opens nothing
// until the user has touched it.
TEST_F(MediationRoad, TheNestedBannerIsProtectedFromAutomaticClicksAsTheMediatingSlotIs) {
  AdServer::PageScript protectedAds;
  // Set for the page that the mediating slot runs; the nested banner has no such page to learn the
  // setting from.
  protectedAds.autoClickProtection = true;
  scene.ads.server.setPageScript(protectedAds);
  // "myapp" must count as openable. Otherwise the link would fail for that reason, and the
  // untouched ad would seem protected when it was not.
  setOpenableURLSchemes({"http", "https", "myapp"});
  std::vector<std::string> leftFor;
  // Records the address instead of opening it. The function refers to the local list, so it must
  // not be called once this test has returned; it is taken away at the end.
  setURLOpener([&](const NSURLPtr& url) {
    leftFor.push_back(url ? url->absoluteString() : "");
    return true;
  });
  serveMediation(adServerMediationResponse(R"({"ad_type": "banner", "ad_networks": [
      {"id": "built-in", "adapters": ["ORVMAdapterOrvaneMobileAds"], "data": {"pubid": "ov-app-pub-7/nested"},
       "ad": {"ad_base_url": "{{HTTP_ORIGIN}}/", "ad_html": "<html><body style='margin:0'><div style='width:320px;height:50px;background:#26a69a'>nested</div><script>function leave() { var f = document.createElement('iframe'); f.style.display = 'none'; f.src = 'omsg://h/open?a=app&u=myapp%3A%2F%2Fnested'; document.documentElement.appendChild(f); }</script></body></html>"}}]})"));
  showBanner();
  ASSERT_TRUE(runMainLoopUntil([&] { return bannerAnswered(); }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  ASSERT_EQ(bannerDelegate->calls, std::vector<std::string>{"adViewDidReceiveAd"});
  ASSERT_EQ(scene.ads.server.requestsTo(AdServer::kAdPath).size(), 1u) << "the nested ad came with the response";
  auto nestedBanner = std::dynamic_pointer_cast<ORVBannerView>(banner->mediatedAdView());
  ASSERT_TRUE(nestedBanner);
  // Asks the nested slot's own opener, which shows that the setting was handed down before its
  // effect is tried below.
  EXPECT_TRUE(nestedBanner->slot()->webViewDelegate()->opener()->isAutoClickProtected());
  auto page = nestedBanner->webView();
  // The script stands last in the body, so once leave is defined the ad's element before it has
  // been parsed too.
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return page->stringByEvaluatingJavaScriptFromString("typeof leave") == "function"; },
      kViewabilityDeadline));

  page->stringByEvaluatingJavaScriptFromString("leave()");
  // That nothing happens cannot be waited for, so the loop simply runs for a fixed time in which
  // an unprotected ad would have opened its link.
  runMainLoopFor(0.5);
  EXPECT_TRUE(leftFor.empty()) << "an untouched ad opens nothing";

  runMainLoopFor(0.3);  // a touch within 0.15 s of the load is no click
  // The middle of the 320 by 50 ad, converted from the page's coordinates to the window's, since
  // the tap is given to the window.
  scene.window->tap(page->convertPointToView(CGPointMake(160, 25), nullptr));
  // The same call as before; the touch in between is what makes it succeed now.
  page->stringByEvaluatingJavaScriptFromString("leave()");
  ASSERT_TRUE(runMainLoopUntil([&] { return !leftFor.empty(); }, kViewabilityDeadline));
  EXPECT_EQ(leftFor, std::vector<std::string>{"myapp://nested"});
  setURLOpener({});
  setOpenableURLSchemes({"http", "https"});
}

// A new size for the mediating banner goes to the network that served it:
// the nested banner takes the size and asks the server again.
TEST_F(MediationRoad, TheNestedBannerIsReloadedAtTheMediatingBannersNewSize) {
  serveMediation(adServerMediationFixture("built-in-banner"));
  showBanner();
  ASSERT_TRUE(runMainLoopUntil([&] { return bannerAnswered(); }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  ASSERT_EQ(bannerDelegate->calls, std::vector<std::string>{"adViewDidReceiveAd"});
  auto nestedBanner = std::dynamic_pointer_cast<ORVBannerView>(banner->mediatedAdView());
  ASSERT_TRUE(nestedBanner);
  // The starting count, the mediating request and the nested one, so that a third request can only
  // come from the change of size.
  ASSERT_EQ(scene.ads.server.requestsTo(AdServer::kAdPath).size(), 2u);

  // Only the outer banner is told; the nested one must learn of it through its adapter.
  banner->setAdSize(kORVAdSizeMediumRectangle);
  ASSERT_TRUE(runMainLoopUntil([&] { return scene.ads.server.requestsTo(AdServer::kAdPath).size() == 3; },
                               kViewabilityDeadline));
  const auto again = scene.ads.server.requestsTo(AdServer::kAdPath).back();
  EXPECT_EQ(queryText(again, "slotname"), "ov-app-pub-7/nested") << "the nested banner asked, not the mediating one";
  // The same view object as before: the network's banner is resized in place and not replaced by a
  // new one.
  EXPECT_EQ(banner->mediatedAdView(), nestedBanner);
  EXPECT_TRUE(ORVAdSizesEqual(nestedBanner->adSize(), kORVAdSizeMediumRectangle));
  // The frame is checked apart from the ad size, because a banner could ask for the new size and
  // still be laid out at the old one.
  EXPECT_EQ(nestedBanner->frame().size, CGSizeMake(300, 250));
}

// The outer interstitial has no screen of its own here: presenting it must show the nested one's,
// and the events of that screen must come back to the publisher's delegate.
TEST_F(MediationRoad, AnInterstitialServedByTheBuiltInNetworkIsPresentedThroughTheNestedInterstitial) {
  auto plain = adServerScenario("interstitial-plain", AdServer::htmlAd());
  ASSERT_TRUE(plain);
  // The queued mediation response goes to the outer request and the plain interstitial to the
  // nested one.
  serveMediation(adServerMediationFixture("built-in-interstitial"), *plain);
  auto interstitial = makeInterstitial();
  interstitial->loadRequest(ORVRequest::request());
  ASSERT_TRUE(runMainLoopUntil([&] { return !delegate->calls.empty(); }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  ASSERT_EQ(delegate->calls, std::vector<std::string>{"interstitialDidReceiveAd"});
  EXPECT_EQ(interstitial->adNetworkClassName(), "ORVMAdapterOrvaneMobileAds");

  const auto adRequests = scene.ads.server.requestsTo(AdServer::kAdPath);
  ASSERT_EQ(adRequests.size(), 2u);
  EXPECT_EQ(queryText(adRequests[1], "slotname"), "ov-app-pub-7/nested-interstitial");
  EXPECT_EQ(queryText(adRequests[1], "format"), "interstitial_mb");
  // No test device was named for this request, so the parameter must be missing altogether, in
  // contrast to the banner test.
  EXPECT_EQ(queryText(adRequests[1], "adtest"), std::nullopt);
  auto extras = queryJSON(adRequests[1], "extras");
  EXPECT_EQ(textAt(extras, "gw"), "1");
  EXPECT_EQ(textAt(extras, "tint"), "plum");

  auto nested = as<ORVInterstitial>(interstitial->slot()->mediatedInterstitial());
  ASSERT_TRUE(nested);
  // Taken before presenting, so the comparison below proves that the screen already prepared by
  // the nested interstitial is the one shown.
  auto screen = nested->viewController();
  ASSERT_TRUE(screen);
  interstitial->presentFromRootViewController(scene.rootController);
  settle();
  EXPECT_EQ(scene.rootController->presentedViewController(), screen);
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"interstitialDidReceiveAd", "interstitialWillPresentScreen"}));
  ASSERT_TRUE(runMainLoopUntil([&] { return !mediationPings("impression").empty(); }, kViewabilityDeadline));
  // A single "0": the first network asked served the ad, so no failure stands before it.
  EXPECT_EQ(queryText(mediationPings("impression").front(), "aec"), "0");

  // The close button is tapped only after the screen has fully appeared, as a person would have to
  // do.
  ASSERT_TRUE(runMainLoopUntil([&] { return screen->viewDidAppear(); }, kViewabilityDeadline));
  tapCloseButton(screen);
  waitUntilDismissed(screen);
  // Each event once: what the nested interstitial reports is passed on without being doubled by
  // the outer one.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"interstitialDidReceiveAd", "interstitialWillPresentScreen",
                                                       "interstitialWillDismissScreen",
                                                       "interstitialDidDismissScreen"}));
}

TEST_F(MediationRoad, CustomEventsThatCannotRunOrFailGiveWayToTheNextOneWhichShowsItsView) {
  // Three networks fail in three ways: a class that does not exist, one that is no custom event,
  // and one that reports no ad. In the impression address, @gw_adnetid@ is filled with the id of
  // the network that served and @gw_aec@ with the outcomes so far.
  serveMediation(adServerMediationResponse(R"({"ad_type": "banner",
      "settings": {"imp_urls": ["{{HTTP_ORIGIN}}/pagead/imp?mediation=impression&net=@gw_adnetid@&aec=@gw_aec@"]},
      "ad_networks": [
        {"id": "missing", "adapters": ["ORVMAdapterCustomEvents"], "data": {"class_name": "NoRoadEvent"}},
        {"id": "helper", "adapters": ["ORVMAdapterCustomEvents"], "data": {"class_name": "RoadHelper"}},
        {"id": "empty", "adapters": ["ORVMAdapterCustomEvents"], "data": {"class_name": "EmptyRoadBannerEvent"}},
        {"id": "serving", "adapters": ["ORVMAdapterCustomEvents"],
         "data": {"class_name": "RoadBannerEvent", "label": "road"}}]})"));
  showBanner();
  ASSERT_TRUE(runMainLoopUntil([&] { return bannerAnswered(); }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  ASSERT_EQ(bannerDelegate->calls, std::vector<std::string>{"adViewDidReceiveAd"});
  ASSERT_TRUE(RoadBannerEvent::lastView());
  EXPECT_EQ(banner->mediatedAdView(), RoadBannerEvent::lastView());
  // It is not enough that the banner remembers the view; it must also have put it on the screen as
  // its subview.
  EXPECT_EQ(RoadBannerEvent::lastView()->superview(), banner.get());
  EXPECT_EQ(banner->adNetworkClassName(), "ORVMAdapterCustomEvents");
  // Custom events bring their own view, so nothing beyond the mediation response itself is asked
  // of the ad server.
  EXPECT_EQ(scene.ads.server.requestsTo(AdServer::kAdPath).size(), 1u);
  EXPECT_TRUE(log.contains("Cannot find Custom Event class named NoRoadEvent."));
  EXPECT_TRUE(log.contains("Custom Event class RoadHelper does not conform to the ORVCustomEventBanner protocol."));

  ASSERT_TRUE(runMainLoopUntil([&] { return !mediationPings("impression").empty(); }, kViewabilityDeadline));
  const auto impression = mediationPings("impression").front();
  EXPECT_EQ(queryText(impression, "net"), "serving");
  // "2" for each of "missing", "helper" and "empty", then "0" for "serving": the two setup
  // failures count just like a network that says it has no ad.
  EXPECT_EQ(queryText(impression, "aec"), "2,2,2,0");
}

// The publisher's code may throw while its custom event is made or asked
// for an ad: that network fails, the waterfall asks the next, whose ad the
// banner shows, and the application goes on.
TEST_F(MediationRoad, CustomEventsThatThrowFailTheirNetworkAndTheNextOneShowsItsView) {
  // "throwing" fails when asked and "unmakeable" already while it is made, so both places where
  // the publisher's code runs are covered before "serving" is reached.
  serveMediation(adServerMediationResponse(R"({"ad_type": "banner",
      "settings": {"imp_urls": ["{{HTTP_ORIGIN}}/pagead/imp?mediation=impression&net=@gw_adnetid@&aec=@gw_aec@"]},
      "ad_networks": [
        {"id": "throwing", "adapters": ["ORVMAdapterCustomEvents"], "data": {"class_name": "ThrowingRoadBannerEvent"}},
        {"id": "unmakeable", "adapters": ["ORVMAdapterCustomEvents"],
         "data": {"class_name": "UnmakeableRoadBannerEvent"}},
        {"id": "serving", "adapters": ["ORVMAdapterCustomEvents"],
         "data": {"class_name": "RoadBannerEvent", "label": "road"}}]})"));
  showBanner();
  ASSERT_TRUE(runMainLoopUntil([&] { return bannerAnswered(); }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  ASSERT_EQ(bannerDelegate->calls, std::vector<std::string>{"adViewDidReceiveAd"});
  ASSERT_TRUE(RoadBannerEvent::lastView());
  EXPECT_EQ(banner->mediatedAdView(), RoadBannerEvent::lastView());
  EXPECT_TRUE(log.contains("Custom Event class ThrowingRoadBannerEvent threw: the publisher's network is down."))
      << testing::PrintToString(log.lines());
  EXPECT_TRUE(log.contains("Custom Event class UnmakeableRoadBannerEvent threw: an unknown exception."))
      << testing::PrintToString(log.lines());

  ASSERT_TRUE(runMainLoopUntil([&] { return !mediationPings("impression").empty(); }, kViewabilityDeadline));
  const auto impression = mediationPings("impression").front();
  // The impression is credited to the network that showed its view, not to either of those that
  // threw.
  EXPECT_EQ(queryText(impression, "net"), "serving");
}

// A response may name many networks whose adapter fails inside its own
// request call (here the HTML network without its HTML): the waterfall goes
// through all of them, one after the other, and ends in no fill.
TEST_F(MediationRoad, AResponseOfTwentyThousandNetworksThatFailAtOnceEndsInNoFill) {
  // Large enough that asking the next network from within the failing call of the one before would
  // nest twenty thousand deep and could exhaust the stack.
  constexpr int kNetworks = 20000;
  std::string networks;
  for (int i = 0; i < kNetworks; ++i) {
    // The comma goes before each entry but the first: i = 0 gives
    // {"id":"n0","adapters":["ORVMAdapterHTML"]} and i = 1 the same with "n1" after a comma, so
    // the list is valid JSON.
    networks += (i ? R"(,{"id":"n)" : R"({"id":"n)") + std::to_string(i) + R"(","adapters":["ORVMAdapterHTML"]})";
  }
  serveMediation(adServerMediationResponse(R"({"ad_type": "banner",
      "settings": {"nofill_urls": ["{{HTTP_ORIGIN}}/pagead/imp?mediation=nofill"]},
      "ad_networks": [)" + networks + "]}"));
  showBanner();
  // Each network is asked on a turn of its own: an instrumented build on a
  // busy machine takes a while over twenty thousand of them.
  constexpr double kWholeWaterfallDeadline = 5 * kViewabilityDeadline;
  ASSERT_TRUE(runMainLoopUntil([&] { return bannerAnswered(); }, kWholeWaterfallDeadline))
      << testing::PrintToString(log.lines());
  // One failure for the publisher, however many networks failed behind it.
  ASSERT_EQ(bannerDelegate->calls, std::vector<std::string>{"adViewDidFailToReceiveAdWithError"});
  EXPECT_EQ(bannerDelegate->error->code(), kORVErrorMediationNoFill) << bannerDelegate->error->localizedDescription();
  EXPECT_TRUE(runMainLoopUntil([&] { return !mediationPings("nofill").empty(); }, kViewabilityDeadline));
  // The no-fill address belongs to the response's settings, so it is pinged once for the whole
  // waterfall and not once for each network.
  EXPECT_EQ(mediationPings("nofill").size(), 1u);
}

// Tells two failures apart: a response that cannot be read as a mediation response gives the data
// error, while a readable one whose networks cannot be used gives no fill.
TEST_F(MediationRoad, ABrokenMediationResponseFailsThePublishersBannerWithTheMediationError) {
  struct Case {
    const char* name;
    std::string body;
    long long code;
    const char* logged;  // nullptr: nothing particular
  };
  // The last case is well formed but offers nothing to run: a name nobody registered, a registered
  // class that is no adapter, a number in place of a name, and a network without adapters.
  const Case cases[] = {
      {"not JSON", "{\"ad_type\": \"banner\", \"ad_networks\": [", kORVErrorMediationDataError, nullptr},
      {"a JSON list", R"([{"ad_type": "banner"}])", kORVErrorMediationDataError, nullptr},
      {"networks not a list", R"({"ad_type": "banner", "ad_networks": {"id": "n1"}})", kORVErrorMediationDataError,
       nullptr},
      {"a network identifier of the wrong kind", R"({"ad_type": "banner", "ad_networks": [{"id": {"n": 1}}]})",
       kORVErrorMediationDataError, nullptr},
      {"adapters nobody knows", R"({"ad_type": "banner", "ad_networks": [
          {"id": "n1", "adapters": ["NoSuchAdapter", "RoadHelper", 7]}, {"id": "n2"}]})",
       kORVErrorMediationNoFill, "Cannot find an ad network adapter with the name(s)"},
  };
  for (const Case& c : cases) {
    // The cases share the same assertions, so the name is what shows in a failure which case it
    // was.
    SCOPED_TRACE(c.name);
    // Log and delegate start fresh for each case. Otherwise the previous failure would satisfy
    // bannerAnswered() at once, and an old log line could pass for a new one.
    log.clear();
    bannerDelegate = std::make_shared<RecordingBannerDelegate>();
    serveMediation(adServerMediationResponse(c.body));
    showBanner();
    ASSERT_TRUE(runMainLoopUntil([&] { return bannerAnswered(); }, kViewabilityDeadline))
        << testing::PrintToString(log.lines());
    ASSERT_EQ(bannerDelegate->calls, std::vector<std::string>{"adViewDidFailToReceiveAdWithError"});
    EXPECT_EQ(bannerDelegate->error->code(), c.code) << bannerDelegate->error->localizedDescription();
    if (c.logged) {
      EXPECT_TRUE(log.contains(c.logged)) << testing::PrintToString(log.lines());
    }
    // Takes the banner off the screen and lets go of it before the next case makes its own; after
    // the last case, TearDown finds none.
    banner->removeFromSuperview();
    banner.reset();
  }
}

}  // namespace
