// Native ads end to end: an ad loader's hidden banner asks the loopback ad
// server for an ad through the SDK-core page, the creative sends the native
// ad's configuration as an app event, the ad's images and click-handling
// script come from the server, and the ad reaches the publisher's delegate.
// Impressions ping the server; clicks reach it through the script in the
// ad's own hidden banner. Broken creatives end in the loader's errors.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "ads/slot/OPMBannerView.h"
#include "ads/slot/ORVAppEventAdLoader.h"
#include "ads/web/ORVWebView.h"
#include "platform/foundation/NSPercentEncoding.h"
#include "tests/ads/slot/NativeAdScene.h"
#include "tests/support/ui/URLOpening.h"
#include "tests/support/ui/ViewAnimations.h"

namespace {

// Runs whole native ad loads against the loopback server and follows impressions and clicks back
// to it. A test sets the server's answer, makes a loader that reports to the fixture's delegate,
// and turns the main loop until an outcome is recorded. Clicks are read from the requests the
// click script sends, so they prove the path through the ad's hidden banner. Server answers and
// the delegate have to be in place before the load starts, because both are used from then on.
class NativeAdRoad : public NativeAdScene {
 protected:
  // The delegate member is read at this moment. A test with a delegate of its own must assign it
  // before calling this or loadServing.
  std::shared_ptr<ORVAdLoader> makeLoader(const std::vector<std::string>& adTypes) {
    auto loader = ORVAdLoader::initWithAdUnitID(std::string(kAdUnitID), scene.rootController, adTypes);
    EXPECT_TRUE(loader);
    loader->setDelegate(delegate);
    return loader;
  }
  // Serves the creative, loads one request and waits for its outcome.
  std::shared_ptr<ORVAdLoader> loadServing(const AdServer::Response& creative,
                                           const std::vector<std::string>& adTypes = {"1", "2"}) {
    server().setAdResponse(creative);
    auto loader = makeLoader(adTypes);
    loader->loadRequest(ORVRequest::request());
    // A timeout is recorded but does not stop the test, and the loader is returned all the same.
    // Callers therefore assert the number of ads or errors before they index into them.
    EXPECT_TRUE(runMainLoopUntil([&] { return delegate->outcomes() > 0; }, kViewabilityDeadline))
        << testing::PrintToString(log.lines());
    return loader;
  }
  // Until the click-handling script has run in the ad's hidden banner.
  bool clickScriptIsReady(const ORVNativeAd& ad) {
    // Asks the page again on each turn of the loop. A banner not yet made, a web view not yet
    // there and a script not yet run all count as not ready, and only the answer "function" ends
    // the wait.
    return runMainLoopUntil(
        [&] {
          auto banner = ad.clickHandlingBannerView();
          auto webView = banner ? banner->slot()->webView() : nullptr;
          return webView && webView->stringByEvaluatingJavaScriptFromString("typeof orvane.orma.nativeAds.handleClick") ==
                                "function";
        },
        kViewabilityDeadline);
  }
  // The arguments the click script reported, decoded.
  std::vector<std::shared_ptr<NSDictionary>> reportedClicks() {
    // Rebuilds the clicks from the server's record on each call. A request ending in
    // "?argument=%7B%7D" is unescaped to "{}" and decoded to an empty dictionary.
    std::vector<std::shared_ptr<NSDictionary>> clicks;
    for (const auto& request : server().requestsTo(kNativeClickReportPath)) {
      const std::string prefix = std::string(kNativeClickReportPath) + "?argument=";
      // rfind with position 0 is a test for the prefix. Requests to the path without an argument
      // are passed over.
      if (request.target.rfind(prefix, 0) != 0) continue;
      auto text = stringByReplacingPercentEscapes(request.target.substr(prefix.size()));
      // A report that cannot be decoded stays in the list as null, so it still counts as a call of
      // the script.
      clicks.push_back(text ? std::dynamic_pointer_cast<NSDictionary>(orv_decodedJSONObject(*text, nullptr)) : nullptr);
    }
    return clicks;
  }
  // Answers "(none)" for a null dictionary, a missing key or a value that is not a string. A
  // comparison then fails with a readable text, and tests need no null checks. A template sent as
  // the number 1 would also read "(none)", not "1".
  static std::string textAt(const std::shared_ptr<NSDictionary>& dictionary, const char* outer, const char* key) {
    auto inner = dictionary ? std::dynamic_pointer_cast<NSDictionary>(dictionary->objectForKey(outer)) : nullptr;
    auto text = inner ? std::dynamic_pointer_cast<NSString>(inner->objectForKey(key)) : nullptr;
    return text ? text->str() : "(none)";
  }
  // Clicks the asset once the script is ready and returns what the script
  // reported to the server.
  std::shared_ptr<NSDictionary> clickThrough(ORVNativeAd& ad, const std::string& asset) {
    // The wait for the script comes first, so this helper covers clicks on a ready page. Clicks
    // made earlier have a test of their own.
    EXPECT_TRUE(clickScriptIsReady(ad));
    ad.performClickOnAsset(asset);
    EXPECT_TRUE(runMainLoopUntil([&] { return !reportedClicks().empty(); }, kViewabilityDeadline));
    // The loop runs on after the first report, so that a second call of the script would have time
    // to arrive and be counted.
    runMainLoopFor(0.3);
    auto clicks = reportedClicks();
    EXPECT_EQ(clicks.size(), 1u) << "exactly one call of the script";
    return clicks.empty() ? nullptr : clicks[0];
  }

  // Made anew for each test along with the fixture. The base type lets a test put a derived
  // recorder in its place.
  std::shared_ptr<RecordingAdLoaderDelegate> delegate = std::make_shared<RecordingAdLoaderDelegate>();
};

TEST_F(NativeAdRoad, AContentAdArrivesWithItsImagesAndItsImpressionsAndClicksReachTheServer) {
  auto loader = loadServing(nativeAdCreative(nativeAdConfigurationJSON(nativeContentAdJSON())));
  // The message adds the first error, if there is one, because a load that failed would otherwise
  // show only as a count of 0.
  ASSERT_EQ(delegate->contentAds.size(), 1u) << (delegate->errors.empty() ? "" : delegate->errors[0]->description());
  EXPECT_TRUE(loader->appEventAdLoaders().empty()) << "the load is over";
  auto ad = delegate->contentAds[0];
  ASSERT_TRUE(ad->image());
  EXPECT_EQ(ad->image()->size(), CGSizeMake(32, 18));
  ASSERT_TRUE(ad->logo());
  EXPECT_EQ(ad->logo()->size(), CGSizeMake(12, 12));
  EXPECT_EQ(ad->advertiser(), "Loopback Advertiser");

  // The hidden banner's ad request named the wanted native formats.
  const auto adRequests = server().requestsTo(AdServer::kAdPath);
  ASSERT_FALSE(adRequests.empty());
  // "%2C" is an escaped comma, so the request carries "1,2", the two types loadServing asks for by
  // default.
  EXPECT_NE(adRequests[0].target.find("native_templates=1%2C2"), std::string::npos) << adRequests[0].target;
  EXPECT_NE(adRequests[0].target.find("native_version=1"), std::string::npos) << adRequests[0].target;

  // Reading an asset counts as displaying it, and clicks are refused with a log line until the
  // required assets have been displayed. These reads and those above are thus needed for the click
  // below.
  EXPECT_EQ(ad->headline(), "Loopback headline 1");
  EXPECT_EQ(ad->body(), "A body of the loopback content ad.");
  ad->recordImpression();
  // One call of recordImpression has to lead to at least two requests on this path.
  ASSERT_TRUE(runMainLoopUntil([&] { return requestsTo(kNativeImpressionPath) >= 2; }, kViewabilityDeadline));

  auto click = clickThrough(*ad, "1003");
  EXPECT_EQ(textAt(click, "click", "template"), "1");
  EXPECT_EQ(textAt(click, "click", "asset"), "1003");
  EXPECT_EQ(textAt(click, "ad", "headline"), "Loopback headline 1") << "the whole configuration goes along";
}

// The publisher shows the ad and the person taps it the moment it arrives,
// while its click page still loads in the hidden banner (the click script
// is the ad's last download): the click reaches the script once, when the
// page is ready.
class ClickingAtDelivery : public RecordingAdLoaderDelegate {
 public:
  // The base class records the ad first, which is what ends the wait in loadServing. The asset
  // reads then count as display, and without them the click would be refused.
  void adLoaderDidReceiveNativeContentAd(const std::shared_ptr<ORVAdLoader>& loader,
                                         const std::shared_ptr<ORVNativeContentAd>& ad) override {
    RecordingAdLoaderDelegate::adLoaderDidReceiveNativeContentAd(loader, ad);
    ad->headline();
    ad->body();
    ad->image();
    ad->logo();
    ad->advertiser();
    // Clicks from inside the delivery callback, before the main loop can turn again, which is the
    // earliest moment a publisher has the ad.
    ad->performClickOnAsset("1003");
  }
};

TEST_F(NativeAdRoad, AClickMadeWhileTheClickPageLoadsReachesTheScriptOnceItIsReady) {
  // The script's usual answer is held back, so that delivery and click come before the page is
  // ready. This has to be set before the load asks for the script.
  server().setResponseForPath(kNativeClickScriptPath, AdServer::slow(*adServerNativeAnswer(kNativeClickScriptPath), 500));
  auto clicking = std::make_shared<ClickingAtDelivery>();
  // Must come before loadServing, which passes this member on to the loader it makes.
  delegate = clicking;
  auto loader = loadServing(nativeAdCreative(nativeAdConfigurationJSON(nativeContentAdJSON())));
  ASSERT_EQ(delegate->contentAds.size(), 1u) << (delegate->errors.empty() ? "" : delegate->errors[0]->description());
  auto ad = delegate->contentAds[0];
  // Without this line in the log, the click was taken and not refused for undisplayed assets.
  EXPECT_FALSE(log.contains("All required assets must be displayed before performing clicks."));

  ASSERT_TRUE(runMainLoopUntil([&] { return !reportedClicks().empty(); }, kViewabilityDeadline))
      << "the click reaches the script";
  // The report already shows that the script ran. The extra turn of the loop after this would
  // reveal a click delivered twice.
  ASSERT_TRUE(clickScriptIsReady(*ad));
  runMainLoopFor(0.3);
  const auto clicks = reportedClicks();
  ASSERT_EQ(clicks.size(), 1u) << "exactly one call of the script";
  EXPECT_EQ(textAt(clicks[0], "click", "asset"), "1003");
}

// A click script that carries a click on: the headline opens the landing
// page in the in-app browser, any other asset opens another application.
constexpr const char kOpeningClickScript[] = R"(
var orvane = window.orvane || {};
orvane.orma = orvane.orma || {};
orvane.orma.nativeAds = {
  handleClick: function (argument) {
    var frame = document.createElement("iframe");
    frame.style.display = "none";
    frame.src = argument.click.asset === "1001"
        ? "omsg://h/open?a=browser&u=" + encodeURIComponent(new URL("/landing?native=1", document.baseURI).href)
        : "omsg://h/open?a=app&u=" + encodeURIComponent("myapp://native");
    document.documentElement.appendChild(frame);
  }
};)";

// A native ad's click goes on through its hidden banner's opener: the
// browser it opens is presented from the application's view controller
// and the application hears of it, and of leaving for another application,
// through the native ad's delegate.
TEST_F(NativeAdRoad, AClickGoesOnThroughTheOpenerAndTheApplicationHearsOfItsScreens) {
  server().setResponseForPath(kNativeClickScriptPath,
                              AdServer::Response::text(kOpeningClickScript, "application/javascript"));
  // The made-up scheme has to count as openable for the click to leave for another application.
  setOpenableURLSchemes({"http", "https", "myapp"});
  std::vector<std::string> leftFor;
  // Stands in for the system's opening of URLs: it notes the address and answers true, as if the
  // other application had opened.
  setURLOpener([&](const NSURLPtr& url) {
    leftFor.push_back(url ? url->absoluteString() : "");
    return true;
  });
  auto loader = loadServing(nativeAdCreative(nativeAdConfigurationJSON(nativeContentAdJSON())));
  ASSERT_EQ(delegate->contentAds.size(), 1u);
  auto ad = delegate->contentAds[0];
  auto screens = std::make_shared<RecordingNativeAdDelegate>();
  // This is the delegate of the ad itself, which hears about screens. The loader's delegate hears
  // only about the outcome of the load.
  ad->setDelegate(screens);
  ASSERT_TRUE(clickScriptIsReady(*ad));
  // The application shows the ad before anyone can click it.
  ad->headline();
  ad->body();
  ad->image();
  ad->logo();
  ad->advertiser();

  // Any asset but "1001" takes the script's application branch. This goes first, so that the list
  // holds just "willLeave" before the browser adds to it.
  ad->performClickOnAsset("1003");
  ASSERT_TRUE(runMainLoopUntil([&] { return !leftFor.empty(); }, kViewabilityDeadline));
  EXPECT_EQ(leftFor, std::vector<std::string>{"myapp://native"});
  EXPECT_EQ(screens->calls, std::vector<std::string>{"willLeave"});

  ad->performClickOnAsset("1001");
  std::shared_ptr<UIViewController> browser;
  // The condition assigns and tests at once, so the controller that ended the wait is the one
  // examined below.
  ASSERT_TRUE(runMainLoopUntil([&] { return (browser = scene.rootController->presentedViewController()) != nullptr; },
                               kViewabilityDeadline));
  EXPECT_EQ(browser->className(), "ORVBrowserViewController");
  // The calls add up over both clicks: "willLeave" is from the first, and the browser adds only
  // "willPresent".
  EXPECT_EQ(screens->calls, (std::vector<std::string>{"willLeave", "willPresent"}));
  ASSERT_TRUE(runMainLoopUntil([&] { return requestsTo(AdServer::kLandingPath) > 0; }, kViewabilityDeadline))
      << "the browser shows the landing page";
  // Takes the browser down without animation and finishes what is still moving, so that no
  // presented screen is left behind.
  scene.rootController->dismissViewControllerAnimated(false);
  finishAllAnimations();
  // The opener refers to the local list, which ends with this test, so it is removed here. The
  // schemes go back to the web ones.
  setURLOpener({});
  setOpenableURLSchemes({"http", "https"});
}

TEST_F(NativeAdRoad, AnAppInstallAdArrivesWithItsIconAndItsClicksNameTemplateTwo) {
  auto loader = loadServing(nativeAdCreative(nativeAdConfigurationJSON(nativeAppInstallAdJSON())));
  ASSERT_EQ(delegate->appInstallAds.size(), 1u) << (delegate->errors.empty() ? "" : delegate->errors[0]->description());
  auto ad = delegate->appInstallAds[0];
  ASSERT_TRUE(ad->icon());
  EXPECT_EQ(ad->icon()->size(), CGSizeMake(16, 16));
  ASSERT_TRUE(ad->image());
  // The rating arrives as a number object, so its text form is compared and not a floating-point
  // value.
  EXPECT_EQ(ad->starRating()->stringValue(), "4.5");
  (void)ad->headline();
  (void)ad->callToAction();

  // The icon, image, headline and call to action have been read by now, which counts as their
  // display. The two values cast to void are read for that effect alone.
  auto click = clickThrough(*ad, "2004");
  EXPECT_EQ(textAt(click, "click", "template"), "2");
  EXPECT_EQ(textAt(click, "click", "asset"), "2004");
  EXPECT_EQ(textAt(click, "ad", "store"), "Loopback Store");
}

// Both requests are made before the main loop turns, so the two loads are under way together. Each
// needs a hidden banner of its own, or the events of one could end the other.
TEST_F(NativeAdRoad, LoadsOnOneLoaderRunApartAndEachEndsOnlyItself) {
  server().setAdResponse(nativeAdCreative(nativeAdConfigurationJSON(nativeContentAdJSON())));
  auto loader = makeLoader({"1"});
  loader->loadRequest(ORVRequest::request());
  loader->loadRequest(ORVRequest::request());
  EXPECT_EQ(loader->appEventAdLoaders().size(), 2u);
  ASSERT_NE(loader->appEventAdLoaders()[0]->loadingBannerView(), loader->appEventAdLoaders()[1]->loadingBannerView());
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->outcomes() >= 2; }, kViewabilityDeadline));
  EXPECT_EQ(delegate->contentAds.size(), 2u);
  EXPECT_NE(delegate->contentAds[0], delegate->contentAds[1]);
  // The recorder notes how many loads remain at each outcome. A load is removed before the
  // delegate hears of it, so two loads leave 1 and then 0; removal afterwards would give 2 and 1.
  EXPECT_EQ(delegate->loadsLeftAtOutcome, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(server().adsServed(), 2);
}

// The creative is a function so that it is built inside the running test, not when the suite is
// registered.
struct BrokenCreative {
  const char* name;
  std::function<AdServer::Response()> creative;
  std::vector<std::string> adTypes;
  long long code;
  const char* message;
};

// GoogleTest finds this by the type of its argument and prints the name. Without it, a failing
// case would be shown as raw bytes.
void PrintTo(const BrokenCreative& creative, std::ostream* out) { *out << creative.name; }

// Joins the road fixture to the parameter, so every case gets its own scene and delegate.
class BrokenNativeCreatives : public NativeAdRoad, public testing::WithParamInterface<BrokenCreative> {};

// Each case must yield exactly one error and no ad, and the loader must have dropped the load by
// then.
TEST_P(BrokenNativeCreatives, EndInTheLoadersError) {
  const BrokenCreative& c = GetParam();
  auto loader = loadServing(c.creative(), c.adTypes);
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_TRUE(delegate->contentAds.empty());
  EXPECT_TRUE(delegate->appInstallAds.empty());
  EXPECT_EQ(delegate->errors[0]->domain(), "com.orvane.ads");
  EXPECT_EQ(delegate->errors[0]->code(), c.code) << testing::PrintToString(log.lines());
  EXPECT_EQ(delegate->errors[0]->localizedDescription(), c.message);
  EXPECT_TRUE(loader->appEventAdLoaders().empty());
  // Gives a late second outcome, such as one from an asset or timer still pending, the chance to
  // show itself.
  runMainLoopFor(0.5);
  EXPECT_EQ(delegate->outcomes(), 1u) << "one outcome per load";
}

// The template is one the loader asks for and the click URL is present, so the missing headline
// alone makes the ad fail.
const std::string kNoHeadline =
    R"({"type": "native", "template_id": 1, "body": "b",)"
    R"( "tracking_urls_and_actions": {"orvane_click_tracking_url": "{{HTTP_ORIGIN}}/pagead/click"}})";

// The code shows how far a creative came. With 11 the configuration was refused before assets
// mattered; with 2 the ad was built and a needed asset failed. The names become part of the test
// names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Creatives, BrokenNativeCreatives,
    testing::Values(
        BrokenCreative{"UndecodableInfo",
                       [] { return nativeAdCreative(std::string("native_ad_content"), std::string("{\"ads\": [")); },
                       {"1", "2"}, 11, "Received malformed ad data."},
        BrokenCreative{"NoInfo", [] { return nativeAdCreative(std::string("native_ad_content"), std::nullopt); },
                       {"1", "2"}, 11, "Received malformed ad data."},
        BrokenCreative{"WrongEventName",
                       [] {
                         // The configuration is good and only the event name is wrong: the loader
                         // expects "native_ad_content".
                         return nativeAdCreative(std::string("native_ad"),
                                                 nativeAdConfigurationJSON(nativeContentAdJSON()));
                       },
                       {"1", "2"}, 11, "Received malformed ad data."},
        BrokenCreative{"MissingFields", [] { return nativeAdCreative(nativeAdConfigurationJSON(kNoHeadline)); },
                       {"1", "2"}, 11, "Received malformed ad data."},
        BrokenCreative{"NoAds", [] { return nativeAdCreative(R"({"ads": []})"); }, {"1", "2"}, 11,
                       "Received invalid ad response."},
        BrokenCreative{"TemplateNotAskedFor",
                       [] { return nativeAdCreative(nativeAdConfigurationJSON(nativeAppInstallAdJSON())); },
                       {"1"}, 11, "Received invalid ad response."},
        BrokenCreative{"IconDoesNotDecode",
                       [] {
                         // The main image is good and the icon cannot be decoded, so the error is
                         // due to the icon alone.
                         return nativeAdCreative(nativeAdConfigurationJSON(
                             nativeAppInstallAdJSON(kNativeImagePath, kNativeUndecodableImagePath)));
                       },
                       {"2"}, 2, "Couldn't load native ad assets."},
        BrokenCreative{"IconFails",
                       [] {
                         // Here the download of the icon fails, where the case above gets bytes
                         // that make no image. Both must end in the same error.
                         return nativeAdCreative(nativeAdConfigurationJSON(
                             nativeAppInstallAdJSON(kNativeImagePath, kNativeMissingImagePath)));
                       },
                       {"2"}, 2, "Couldn't load native ad assets."}),
    [](const testing::TestParamInfo<BrokenCreative>& info) { return std::string(info.param.name); });

// A content ad can do without its pictures. Undecodable and missing images leave null behind,
// whereas a bad icon ends the load of an app install ad.
TEST_F(NativeAdRoad, AContentAdWhoseImagesFailStillArrives) {
  loadServing(nativeAdCreative(
      nativeAdConfigurationJSON(nativeContentAdJSON(kNativeUndecodableImagePath, kNativeMissingImagePath))));
  ASSERT_EQ(delegate->contentAds.size(), 1u);
  EXPECT_FALSE(delegate->contentAds[0]->image());
  EXPECT_FALSE(delegate->contentAds[0]->logo());
}

TEST_F(NativeAdRoad, ABannerAdWithoutConfigurationFailsAfterFiveSeconds) {
  // With neither an event name nor info, the creative loads as an ordinary ad and never sends a
  // configuration.
  server().setAdResponse(nativeAdCreative(std::nullopt, std::nullopt));
  auto loader = makeLoader({"1", "2"});
  loader->loadRequest(ORVRequest::request());
  // The wait starts once the banner has its ad, some time after the server sent it.
  ASSERT_TRUE(runMainLoopUntil([&] { return server().adsServed() > 0; }, kViewabilityDeadline));
  // The clock starts when the test sees the ad served, which is only an approximation of the
  // loader's own start.
  const auto served = std::chrono::steady_clock::now();
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->outcomes() > 0; }, kViewabilityDeadline));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - served).count();
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_EQ(delegate->errors[0]->code(), 5);
  EXPECT_EQ(delegate->errors[0]->localizedDescription(), "Failed to receive ad configuration.");
  // The bound is below five seconds because the test may notice the serving late. Noticing it 0.2
  // seconds into the wait would measure about 4.8.
  EXPECT_GE(waited, 4.5);
  EXPECT_TRUE(loader->appEventAdLoaders().empty());
}

// No creative arrives at all here. The banner's error reaches the delegate in the public domain,
// and its code must not be 11, which stands for a refused configuration.
TEST_F(NativeAdRoad, ABannerThatFailsEndsTheLoadWithItsError) {
  loadServing(AdServer::status(500));
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_EQ(delegate->errors[0]->domain(), "com.orvane.ads");
  EXPECT_NE(delegate->errors[0]->code(), 11);
}

}  // namespace
