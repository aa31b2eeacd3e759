// The native ad loaders without an ad: their making, the delegate checks,
// and how a load judges the configuration a creative sends.
#include <gtest/gtest.h>

#include "ads/foundation/ORVRequestError.h"
#include "ads/slot/OPMBannerView.h"
#include "ads/slot/ORVAppEventAdLoader.h"
#include "ads/slot/ORVNativeAdLookup.h"
#include "platform/foundation/NSException.h"
#include "tests/ads/slot/NativeAdScene.h"

namespace {

// Drives ORVAdLoader and ORVAppEventAdLoader by direct calls and checks what their delegates hear.
// The tests build a loader, set a delegate, then hand in a decoded configuration, a ready native
// ad or a banner event. They read the result right after the call without running the main loop,
// so each judgment tested here has to be made within the call itself. The recorder below keeps ads
// and errors in order of arrival, which lets a test count outcomes as well as inspect them.
class RecordingAppEventAdLoaderDelegate : public ORVAppEventAdLoaderDelegate {
 public:
  void appEventAdLoaderDidReceiveAd(const std::shared_ptr<ORVAppEventAdLoader>&,
                                    const std::shared_ptr<ORVNativeAd>& ad) override {
    ads.push_back(ad);
  }
  void appEventAdLoaderDidFailToReceiveAdWithError(const std::shared_ptr<ORVAppEventAdLoader>&,
                                                   const NSErrorPtr& error) override {
    errors.push_back(error);
  }
  // The recorder has no ORVAdLoader behind it, so a load under test gets null here and has to
  // manage without one.
  std::shared_ptr<ORVAdLoader> adLoaderForAppEventAdLoader(const std::shared_ptr<ORVAppEventAdLoader>&) override {
    return nullptr;
  }
  std::vector<std::shared_ptr<ORVNativeAd>> ads;
  std::vector<NSErrorPtr> errors;
};

TEST(AppEventAdLoader, PlainInitIsMisuse) {
  try {
    ORVAppEventAdLoader::init();
    // Reached only if init returns normally. By default FAIL records the failure and returns from
    // the test without throwing, so the handler below sees only the exception of init.
    FAIL() << "no exception";
  } catch (const NSException& exception) {
    EXPECT_EQ(exception.name(), NSInternalInconsistencyException);
    EXPECT_EQ(exception.reason(), "Must use initWithAdUnitID:rootViewController:adTypes: instead.");
  }
}

// One unknown format spoils the whole list: "1" has a class, yet {"1", "3"} gives no loader and an
// error that names "3".
TEST(AdLoader, AnAdTypeWithoutAClassMakesNoLoader) {
  NSErrorPtr error;
  auto controller = std::make_shared<UIViewController>();
  EXPECT_FALSE(ORVAdLoader::initWithAdUnitID(std::string("unit"), controller, {"1", "3"}, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), 12);
  EXPECT_EQ(error->localizedDescription(), "Invalid ad format requested: \"3\".");

  // The types end up in a set, so the repeated "2" and the order of the list are lost: {"2", "1",
  // "2"} becomes {"1", "2"}.
  auto loader = ORVAdLoader::initWithAdUnitID(std::string("unit"), controller, {"2", "1", "2"}, &error);
  ASSERT_TRUE(loader);
  EXPECT_EQ(loader->adTypes(), (std::set<std::string>{"1", "2"}));
  EXPECT_EQ(loader->rootViewController(), controller);
  // Making a loader starts no load. The list of running loads fills only through loadRequest.
  EXPECT_TRUE(loader->appEventAdLoaders().empty());
}

// A loader for several types needs a delegate that can take all of them, as any of these ads may
// arrive. The capture is made first so that it sees the refusal being logged.
TEST(AdLoader, TakesOnlyADelegateThatAdoptsTheProtocolOfEveryAdType) {
  LogCapture log;
  auto controller = std::make_shared<UIViewController>();
  auto both = ORVAdLoader::initWithAdUnitID(std::string("unit"), controller, {"1", "2"});
  auto contentOnly = ORVAdLoader::initWithAdUnitID(std::string("unit"), controller, {"1"});
  auto full = std::make_shared<RecordingAdLoaderDelegate>();
  auto partial = std::make_shared<ContentOnlyAdLoaderDelegate>();

  // The full delegate goes in first, so that the refusal of the second one can be told apart from
  // a delegate that was never set.
  both->setDelegate(full);
  both->setDelegate(partial);
  EXPECT_TRUE(log.contains("Delegate does not conform to the required protocol, ORVNativeAppInstallAdLoaderDelegate."));
  EXPECT_EQ(both->delegate(), full) << "the old delegate stays";

  // The same partial delegate is accepted here, because this loader asked for type "1" alone. What
  // is required follows from the loader's types.
  contentOnly->setDelegate(partial);
  EXPECT_EQ(contentOnly->delegate(), partial);
  // Null passes as a way to clear the delegate. It is not put through the protocol check that
  // would refuse it.
  contentOnly->setDelegate(nullptr);
  EXPECT_FALSE(contentOnly->delegate());

  NSErrorPtr error;
  // The static check reports through its error argument, and setDelegate above logs instead. The
  // error is in the private domain with code 3, which a later test finds again inside a public
  // error.
  EXPECT_FALSE(ORVAdLoader::delegateIsValidForAdClass(partial.get(), *ORVNativeAdClassForFormat("2"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), "com.orvane.ads.private");
  EXPECT_EQ(error->code(), 3);
  // The error argument may be null for callers that need only the answer, and a null delegate is
  // never valid for an ad class.
  EXPECT_FALSE(ORVAdLoader::delegateIsValidForAdClass(nullptr, *ORVNativeAdClassForFormat("1"), nullptr));
}

using NativeLoads = NativeAdScene;

// An ad whose class the delegate does not take never reaches it: the
// delegate hears why instead.
TEST_F(NativeLoads, AnAdTheDelegateCannotTakeBecomesAnError) {
  // The loader asks for content ads only, so the partial delegate is accepted. The app install ad
  // is then handed in directly, as though a load had produced it.
  auto loader = ORVAdLoader::initWithAdUnitID(std::string(kAdUnitID), scene.rootController, {"1"});
  auto partial = std::make_shared<ContentOnlyAdLoaderDelegate>();
  loader->setDelegate(partial);
  auto appInstallAd = nativeAdOf(nativeAppInstallAdJSON());
  ASSERT_TRUE(appInstallAd);
  loader->appEventAdLoaderDidReceiveAd(nullptr, appInstallAd);
  ASSERT_EQ(partial->errors.size(), 1u);
  const NSErrorPtr& error = partial->errors[0];
  EXPECT_EQ(error->domain(), "com.orvane.ads");
  EXPECT_EQ(error->code(), 0);
  EXPECT_EQ(error->localizedDescription(),
            "Delegate does not conform to the required protocol, ORVNativeAppInstallAdLoaderDelegate.");
  // The public error has code 0, and the cause travels in its user info. That cause carries code
  // 3, the code delegateIsValidForAdClass gives for a missing protocol.
  auto underlying = std::dynamic_pointer_cast<NSError>(error->userInfo()->objectForKey(NSUnderlyingErrorKey));
  ASSERT_TRUE(underlying);
  EXPECT_EQ(underlying->code(), 3);
}

// How a load judges the configuration: the template must be one the loader
// asked for, and the ad must make a native ad.
TEST_F(NativeLoads, ConfigurationsThatMakeNoAdFailTheLoad) {
  struct Case {
    const char* name;
    std::set<std::string> adTypes;
    std::string configuration;
    const char* message;  // nothing: the ad's assets start loading
  };
  // Type and template are in order and the click URL is there. Only the headline is missing, so
  // the failure comes from building the ad and not from choosing it.
  const std::string noHeadline =
      R"({"type": "native", "template_id": 1, "body": "b",)"
      R"( "tracking_urls_and_actions": {"orvane_click_tracking_url": "http://127.0.0.1:1/c"}})";
  // Two messages mark two stages. "Received invalid ad response." means no ad of a requested
  // template was found; "Received malformed ad data." means one was found but could not be built.
  // Template 2 as a number still matches the requested string "2", and type "video" with template
  // 1 passes the first stage and fails the second.
  const std::vector<Case> cases = {
      {"no ads", {"1", "2"}, R"({"native": true})", "Received invalid ad response."},
      {"empty ads", {"1", "2"}, R"({"ads": []})", "Received invalid ad response."},
      {"ads that are no objects", {"1", "2"}, R"({"ads": ["1"]})", "Received invalid ad response."},
      {"configuration that is no object", {"1", "2"}, R"(["ads"])", "Received invalid ad response."},
      {"template not asked for", {"1"}, nativeAdConfigurationJSON(nativeAppInstallAdJSON()), "Received invalid ad response."},
      {"template 2 as a number", {"2"}, nativeAdConfigurationJSON(replacingAll(nativeAppInstallAdJSON(), R"("template_id": "2")", R"("template_id": 2)")), nullptr},
      {"template asked for, without a class", {"1"}, nativeAdConfigurationJSON(replacingAll(nativeContentAdJSON(), R"("type": "native")", R"("type": "video")")), "Received malformed ad data."},
      {"missing field", {"1"}, nativeAdConfigurationJSON(noHeadline), "Received malformed ad data."},
      {"content ad", {"1", "2"}, nativeAdConfigurationJSON(nativeContentAdJSON()), nullptr},
  };
  // Every case gets a new delegate and loader, so one error expected means one error from this
  // configuration.
  for (const Case& c : cases) {
    auto delegate = std::make_shared<RecordingAppEventAdLoaderDelegate>();
    auto loader = ORVAppEventAdLoader::initWithAdUnitID(std::string(kAdUnitID), scene.rootController, c.adTypes);
    loader->setDelegate(delegate);
    loader->beginLoadingAssetsForAdConfiguration(orv_decodedJSONObject(served(c.configuration), nullptr), std::string(kAdUnitID));
    // No outcome can be expected yet in a good case: the ad is built and held by the loader while
    // its assets are still to come.
    if (!c.message) {
      EXPECT_TRUE(delegate->errors.empty()) << c.name;
      EXPECT_TRUE(loader->loadingNativeAd()) << c.name;
      continue;
    }
    ASSERT_EQ(delegate->errors.size(), 1u) << c.name;
    // Both stages share code 11, so only the message tells them apart.
    EXPECT_EQ(delegate->errors[0]->code(), 11) << c.name;
    EXPECT_EQ(delegate->errors[0]->localizedDescription(), c.message) << c.name;
    EXPECT_FALSE(loader->loadingNativeAd()) << c.name;
  }
}

// Each call lacks exactly one thing: the first has no ad unit while the controller lives, the
// second has the ad unit but no controller.
TEST_F(NativeLoads, AnAdUnitOrViewControllerThatIsGoneMakesNoAd) {
  auto delegate = std::make_shared<RecordingAppEventAdLoaderDelegate>();
  auto controller = std::make_shared<UIViewController>();
  auto loader = ORVAppEventAdLoader::initWithAdUnitID(std::string(kAdUnitID), controller, {"1"});
  loader->setDelegate(delegate);
  const id configuration = orv_decodedJSONObject(served(nativeAdConfigurationJSON(nativeContentAdJSON())), nullptr);
  loader->beginLoadingAssetsForAdConfiguration(configuration, std::nullopt);
  // The test gives up its own reference here. This works only as long as the loader does not keep
  // the controller alive.
  controller.reset();
  loader->beginLoadingAssetsForAdConfiguration(configuration, std::string(kAdUnitID));
  ASSERT_EQ(delegate->errors.size(), 2u);
  for (const auto& error : delegate->errors) EXPECT_EQ(error->localizedDescription(), "Received malformed ad data.");
}

// Events and failures from a banner that is not the load's own, such as one
// the load has already let go of, change nothing.
TEST_F(NativeLoads, OnlyTheCurrentBannerIsHeard) {
  auto delegate = std::make_shared<RecordingAppEventAdLoaderDelegate>();
  auto loader = ORVAppEventAdLoader::initWithAdUnitID(std::string(kAdUnitID), scene.rootController, {"1"});
  loader->setDelegate(delegate);
  auto stranger = OPMBannerView::initWithAdSize(kORVAdSizeBanner);
  // An event that was heard would show up as an error, since an object without ads is an invalid
  // response.
  loader->adViewDidReceiveAppEventWithInfo(stranger, "native_ad_content", std::string("{}"));
  loader->adViewDidReceiveAppEventWithInfo(stranger, "other", std::nullopt);
  loader->adViewDidFailToReceiveAdWithError(stranger, ORVRequestError::errorWithCode(kORVErrorNoFill));
  // The same rule holds for native ads: this one is not the ad being loaded, so its failure must
  // not end anything.
  loader->nativeAdDidFailToLoadRequiredAssets(nativeAdOf(nativeContentAdJSON()));
  EXPECT_TRUE(delegate->errors.empty());
  EXPECT_TRUE(delegate->ads.empty());
  EXPECT_TRUE(loader->respondsToSelector("adView:didReceiveAppEvent:withInfo:"));
}

// Outcomes that arrive while a load is still starting end it all the same:
// a banner without a view controller fails at once, and so does a script
// download without a URL.
TEST_F(NativeLoads, OutcomesDuringTheStartStillEndTheLoad) {
  auto delegate = std::make_shared<RecordingAdLoaderDelegate>();
  auto loader = ORVAdLoader::initWithAdUnitID(std::string(kAdUnitID), nullptr, {"1"});
  loader->setDelegate(delegate);
  loader->loadRequest(ORVRequest::request());
  // The error is already there when loadRequest returns. The loader must therefore cope with a
  // load that ends before its start is finished, and must not keep it afterwards.
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_TRUE(loader->appEventAdLoaders().empty()) << "a load that has ended is not kept";

  ORVServerHosts::setAdScriptHost("no host");
  auto appEventDelegate = std::make_shared<RecordingAppEventAdLoaderDelegate>();
  // This load has a live view controller and a good configuration, which leaves the script
  // download as the only thing that can fail.
  auto appEventLoader = ORVAppEventAdLoader::initWithAdUnitID(std::string(kAdUnitID), scene.rootController, {"1"});
  appEventLoader->setDelegate(appEventDelegate);
  appEventLoader->beginLoadingAssetsForAdConfiguration(
      orv_decodedJSONObject(served(nativeAdConfigurationJSON(nativeContentAdJSON())), nullptr), std::string(kAdUnitID));
  ASSERT_EQ(appEventDelegate->errors.size(), 1u);
  EXPECT_EQ(appEventDelegate->errors[0]->localizedDescription(), "Couldn't load native ad assets.");
  EXPECT_FALSE(appEventLoader->loadingNativeAd());
}

TEST_F(NativeLoads, AFailureWithoutAnErrorIsCouldNotLoadAd) {
  auto delegate = std::make_shared<RecordingAppEventAdLoaderDelegate>();
  auto loader = ORVAppEventAdLoader::initWithAdUnitID(std::string(kAdUnitID), scene.rootController, {"1"});
  loader->setDelegate(delegate);
  // The delegate is never handed a null error: the loader puts its own in place, with code 2.
  loader->failedToLoadAdWithError(nullptr);
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_EQ(delegate->errors[0]->code(), 2);
  EXPECT_EQ(delegate->errors[0]->localizedDescription(), "Couldn't load ad.");
}

}  // namespace
