// Native ad objects: the lookup tables, the making of an ad from a server's
// configuration, asset downloads and their accounting against the loopback
// server, and impressions and clicks refused until the application has read
// what it must display.
#include <gtest/gtest.h>

#include <functional>

#include "ads/foundation/ORVRequestError.h"
#include "ads/slot/ORVNativeAdLookup.h"
#include "platform/foundation/NSClass.h"
#include "tests/ads/slot/NativeAdScene.h"

namespace {

// Both lookups return a pointer to a class entry. registeredClass ties that entry to the class the
// runtime finds by name, so a renamed or unregistered class shows up here.
TEST(NativeAdLookup, AdTypesAndTemplatesNameTheirClasses) {
  EXPECT_EQ(ORVNativeAdClassForFormat(ORVNativeAdTypeContent)->registeredClass(),
            NSClassFromString("ORVNativeContentAd"));
  EXPECT_EQ(ORVNativeAdClassForFormat(ORVNativeAdTypeAppInstall)->registeredClass(),
            NSClassFromString("ORVNativeAppInstallAd"));
  // These compare pointers, so the template number 1 and the type text "1" must lead to the very
  // same entry, not to two that merely look alike.
  EXPECT_EQ(ORVNativeAdClassForTemplate("native", 1), ORVNativeAdClassForFormat("1"));
  EXPECT_EQ(ORVNativeAdClassForTemplate("native", 2), ORVNativeAdClassForFormat("2"));
  // Both halves of the key count: 3 fails under the known format "native", and 1, good under
  // "native", fails under "banner".
  EXPECT_EQ(ORVNativeAdClassForTemplate("native", 3), nullptr);
  EXPECT_EQ(ORVNativeAdClassForTemplate("banner", 1), nullptr);

  // A failed lookup reports twice, by a null result and through the optional error argument. The
  // message quotes the text that was asked for, so asking for "3" puts "3" in the description.
  NSErrorPtr error;
  EXPECT_EQ(ORVNativeAdClassForFormat("3", &error), nullptr);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), "com.orvane.ads");
  EXPECT_EQ(error->code(), 12);
  EXPECT_EQ(error->localizedDescription(), "Invalid ad format requested: \"3\".");
  EXPECT_EQ(ORVNativeAdClassForFormat("", nullptr), nullptr) << "no error out is fine";
}

TEST(NativeAdLookup, ClassRegistryKnowsTheNativeAdClassesAndWhatTheyAdopt) {
  for (const char* name : {"ORVNativeContentAd", "ORVNativeAppInstallAd"}) {
    const NSClass* cls = NSClassFromString(name);
    // The assertion ends the whole test on a null class, since the lines below dereference it.
    ASSERT_TRUE(cls) << name;
    EXPECT_TRUE(cls->conformsToProtocol("ORVAdLoading")) << name;
    EXPECT_TRUE(cls->conformsToProtocol("ORVBannerViewDelegate")) << name << " through its superclass";
    EXPECT_TRUE(cls->isSubclassOfClass(NSClassFromString("ORVNativeAd"))) << name;
    // An instance made by name alone would have no configuration, so creation must give nothing;
    // ads come from nativeAdWithDictionary.
    EXPECT_FALSE(cls->createInstance()) << name << ": plain init makes nothing";
  }
  // The base class adopts only the banner protocol that its subclasses inherit. Loading is adopted
  // by each concrete class, so the base must not pass for something that can be loaded.
  EXPECT_FALSE(NSClassFromString("ORVNativeAd")->conformsToProtocol("ORVAdLoading"));
}

TEST(NativeAdLookup, ClassSidesAnswerTheirProtocolsAndRequestParameters) {
  // One row for each ad type: the text used for the lookup, the protocol a delegate has to adopt
  // to receive that ad, and the number sent in the request.
  struct Case {
    const char* adType;
    const char* protocol;
    long long format;
  };
  for (const Case& c : {Case{"1", "ORVNativeContentAdLoaderDelegate", 1}, Case{"2", "ORVNativeAppInstallAdLoaderDelegate", 2}}) {
    const ORVAdLoadingClass* adClass = ORVNativeAdClassForFormat(c.adType);
    EXPECT_EQ(adClass->requiredDelegateProtocol(), c.protocol);
    // No loader is passed, so the parameters have to follow from the class alone. The single
    // entry, "format", carries the ad type as a number: type "2" gives 2. The exact count makes an
    // added parameter fail here.
    auto parameters = adClass->requestParametersForAdLoader(nullptr);
    ASSERT_EQ(parameters->count(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<NSNumber>(parameters->objectForKey("format"))->longLongValue(), c.format);
  }
}

using NativeAdMaking = NativeAdScene;

// Which class, if any, each configuration makes.
TEST_F(NativeAdMaking, ConfigurationsMakeTheAdOfTheirTemplateOrNone) {
  // None stands for a null result and also, through the last branch of the check below, for an ad
  // of neither concrete class.
  enum class Made { None, Content, AppInstall };
  // A row starts from a good configuration and changes one aspect of it, so the outcome can be put
  // down to that change. A null change leaves the configuration as served.
  struct Case {
    const char* name;
    std::string adJSON;
    std::function<void(NSMutableDictionary&)> change;
    Made made;
  };
  // The helpers return edits instead of making them, because the configuration does not exist
  // until the loop decodes it. They capture by value, since the helper's own arguments are gone by
  // then.
  auto without = [](const char* key) { return [key](NSMutableDictionary& ad) { ad.removeObjectForKey(key); }; };
  auto setting = [](const char* key, id value) {
    return [key, value](NSMutableDictionary& ad) { ad.setObjectForKey(value, key); };
  };
  // The tracking entries sit in a nested dictionary. It is copied, the copy is edited, and the
  // copy is then stored back under the same key; without that last step the ad's configuration
  // would keep the old entries.
  auto tracking = [](std::function<void(NSMutableDictionary&)> change) {
    return [change](NSMutableDictionary& ad) {
      auto urls = std::dynamic_pointer_cast<NSDictionary>(ad.objectForKey("tracking_urls_and_actions"))->mutableCopy();
      change(*urls);
      ad.setObjectForKey(urls, "tracking_urls_and_actions");
    };
  };
  // The rows spell out the rules for making an ad. The template may be a number or the text of
  // one, so 1 and "1" both work while "one" does not. Click tracking is required of both kinds. A
  // content ad also needs headline and body; an app-install ad needs its call to action and an
  // icon with a URL.
  const std::vector<Case> cases = {
      {"content ad", nativeContentAdJSON(), nullptr, Made::Content},
      {"app-install ad, template as text", nativeAppInstallAdJSON(), nullptr, Made::AppInstall},
      {"template 2 as a number", nativeAppInstallAdJSON(), setting("template_id", NSNumber::numberWithInt(2)),
       Made::AppInstall},
      {"template 1 as text", nativeContentAdJSON(), setting("template_id", NSStr("1")), Made::Content},
      {"another format", nativeContentAdJSON(), setting("type", NSStr("banner")), Made::None},
      {"no format", nativeContentAdJSON(), without("type"), Made::None},
      {"unknown template", nativeContentAdJSON(), setting("template_id", NSNumber::numberWithInt(3)), Made::None},
      {"template that is no number", nativeContentAdJSON(), setting("template_id", NSStr("one")), Made::None},
      {"template that is an object", nativeContentAdJSON(), setting("template_id", NSDictionary::dictionary()),
       Made::None},
      {"no template", nativeContentAdJSON(), without("template_id"), Made::None},
      {"no click tracking URL", nativeContentAdJSON(), tracking([](NSMutableDictionary& t) {
         // Only this key goes; the other tracking entries stay, which shows that click tracking is
         // required in its own right.
         t.removeObjectForKey("orvane_click_tracking_url");
       }),
       Made::None},
      {"empty click tracking URL", nativeContentAdJSON(), tracking([](NSMutableDictionary& t) {
         t.setObjectForKey(NSStr(""), "orvane_click_tracking_url");
       }),
       Made::None},
      {"no tracking at all", nativeAppInstallAdJSON(), without("tracking_urls_and_actions"), Made::None},
      {"content ad without headline", nativeContentAdJSON(), without("headline"), Made::None},
      {"content ad without body", nativeContentAdJSON(), without("body"), Made::None},
      {"content ad without images", nativeContentAdJSON(),
       [](NSMutableDictionary& ad) {
         // Both images are removed together, so neither can stand in for the other: a content ad
         // is made with no picture at all.
         ad.removeObjectForKey("image");
         ad.removeObjectForKey("secondary_image");
       },
       Made::Content},
      {"app-install ad without call to action", nativeAppInstallAdJSON(), without("call_to_action"), Made::None},
      {"app-install ad without icon", nativeAppInstallAdJSON(), without("app_icon"), Made::None},
      {"app-install ad with an icon without URL", nativeAppInstallAdJSON(), setting("app_icon", NSDictionary::dictionary()),
       Made::None},
      {"app-install ad without body, store, price or image", nativeAppInstallAdJSON(),
       [](NSMutableDictionary& ad) {
         // Body is optional here though a content ad cannot be made without it, so the two kinds
         // do not share one list of required fields.
         for (const char* key : {"body", "store", "price", "image"}) ad.removeObjectForKey(key);
       },
       Made::AppInstall},
  };
  for (const Case& c : cases) {
    // Decoded afresh for each row, so one row's edit cannot leak into the next.
    auto configuration = configurationOf(c.adJSON);
    ASSERT_TRUE(configuration) << c.name;
    // Calling an empty std::function throws, so rows without a change have to be skipped.
    if (c.change) c.change(*configuration);
    auto ad = ORVNativeAd::nativeAdWithDictionary(*adDictionary(configuration));
    // nativeAdWithDictionary returns the base type, so the casts find out which class was really
    // made.
    const Made made = !ad ? Made::None
                      : std::dynamic_pointer_cast<ORVNativeContentAd>(ad) ? Made::Content
                      : std::dynamic_pointer_cast<ORVNativeAppInstallAd>(ad) ? Made::AppInstall
                                                                              : Made::None;
    EXPECT_EQ(made, c.made) << c.name;
  }
}

TEST_F(NativeAdMaking, TheLocalValuesAreRequired) {
  auto configuration = configurationOf(nativeContentAdJSON());
  // The configuration half stays the same good one throughout; only the local half varies.
  auto withLocal = [&](std::shared_ptr<NSDictionary> local) {
    return NSDictionary::withStringKeys({{"local", local}, {"native_ad", configuration}});
  };
  // The control case: with both local values present this configuration makes an ad, so the
  // refusals below are due to the local values.
  EXPECT_TRUE(ORVNativeAd::nativeAdWithDictionary(*adDictionary(configuration)));
  EXPECT_FALSE(ORVNativeAd::nativeAdWithDictionary(
      *withLocal(NSDictionary::withStringKeys({{"root_view_controller", scene.rootController}}))));
  EXPECT_FALSE(ORVNativeAd::nativeAdWithDictionary(*withLocal(
      NSDictionary::withStringKeys({{"ad_unit_id", NSStr("")}, {"root_view_controller", scene.rootController}}))));
  EXPECT_FALSE(ORVNativeAd::nativeAdWithDictionary(
      *withLocal(NSDictionary::withStringKeys({{"ad_unit_id", NSStr(kAdUnitID)}}))));
  // Here the whole local dictionary is absent, not just one of its values.
  EXPECT_FALSE(ORVNativeAd::nativeAdWithDictionary(*NSDictionary::withStringKeys({{"native_ad", configuration}})));
  EXPECT_FALSE(ORVNativeAd::init());
}

TEST_F(NativeAdMaking, FieldsComeFromTheConfiguration) {
  auto content = std::dynamic_pointer_cast<ORVNativeContentAd>(nativeAdOf(nativeContentAdJSON()));
  ASSERT_TRUE(content);
  EXPECT_EQ(content->headline(), "Loopback headline 1");
  EXPECT_EQ(content->body(), "A body of the loopback content ad.");
  EXPECT_EQ(content->callToAction(), "Read more");
  EXPECT_EQ(content->advertiser(), "Loopback Advertiser");
  // The expected URLs are built from the running server's origin, which served() put in place of
  // the {{HTTP_ORIGIN}} marker before decoding. A marker left unreplaced would fail here.
  EXPECT_EQ(content->imageURL()->absoluteString(), server().httpOrigin() + kNativeImagePath);
  EXPECT_EQ(content->logoURL()->absoluteString(), server().httpOrigin() + kNativeLogoPath);
  EXPECT_EQ(content->orvaneClickTrackingURLString(), server().httpOrigin() + "/pagead/click?native=1");
  // The impression test further down relies on this two: each accepted recordImpression call sends
  // two pings.
  EXPECT_EQ(content->impressionTrackingURLs().size(), 2u);
  EXPECT_EQ(content->thirdPartyClickTrackingURLs().size(), 1u);
  ASSERT_TRUE(content->clickActions());
  EXPECT_EQ(content->clickActions()->count(), 1u);
  EXPECT_EQ(content->clickActionTemplateID(), "1");
  ASSERT_TRUE(content->clickHandlingBannerView()) << "made at once, loading nothing yet";
  EXPECT_EQ(content->clickHandlingBannerView()->adUnitID(), kAdUnitID);

  auto app = std::dynamic_pointer_cast<ORVNativeAppInstallAd>(nativeAdOf(nativeAppInstallAdJSON()));
  ASSERT_TRUE(app);
  EXPECT_EQ(app->store(), "Loopback Store");
  EXPECT_EQ(app->price(), "Free");
  EXPECT_EQ(app->starRating()->stringValue(), "4.5");
  EXPECT_EQ(app->iconURL()->absoluteString(), server().httpOrigin() + kNativeIconPath);
  EXPECT_EQ(app->clickActionTemplateID(), "2");

  // A missing rating does not stop the ad from being made. It reads as the number 0, not as null,
  // so callers can use starRating without a check.
  auto unrated = configurationOf(nativeAppInstallAdJSON());
  unrated->removeObjectForKey("rating");
  auto unratedAd = std::dynamic_pointer_cast<ORVNativeAppInstallAd>(ORVNativeAd::nativeAdWithDictionary(*adDictionary(unrated)));
  ASSERT_TRUE(unratedAd);
  EXPECT_EQ(unratedAd->starRating()->stringValue(), "0");
}

// The valid ranges are 1001 to 1006 for content ads and 2001 to 2008 for app-install ads. The test
// takes both ends of each range and the numbers just outside, such as 1000 and 1007, where an
// off-by-one would show.
TEST_F(NativeAdMaking, AssetIdentifiersAreValidOnlyForTheirClass) {
  auto content = nativeAdOf(nativeContentAdJSON());
  auto app = nativeAdOf(nativeAppInstallAdJSON());
  for (const char* id : {"1001", "1006"}) {
    EXPECT_TRUE(content->assetIsValid(id)) << id;
    EXPECT_FALSE(app->assetIsValid(id)) << id;
  }
  for (const char* id : {"2001", "2008"}) {
    EXPECT_TRUE(app->assetIsValid(id)) << id;
    EXPECT_FALSE(content->assetIsValid(id)) << id;
  }
  for (const char* id : {"1000", "1007", "2000", "2009", ""}) {
    EXPECT_FALSE(content->assetIsValid(id)) << id;
    EXPECT_FALSE(app->assetIsValid(id)) << id;
  }
}

// The screens the hidden banner's clicks open are the native ad's to tell;
// a failed hidden banner is let go of, after which clicks reach no script.
TEST_F(NativeAdMaking, TheHiddenBannersEventsBecomeTheAdsOwn) {
  auto ad = nativeAdOf(nativeContentAdJSON());
  auto delegate = std::make_shared<RecordingNativeAdDelegate>();
  ad->setDelegate(delegate);
  // Held here as well, because the ad drops its own reference when the banner fails, and the
  // banner is still an argument of that call.
  std::shared_ptr<ORVBannerView> banner = ad->clickHandlingBannerView();
  // The banner's delegate methods are called by hand, so no creative has to be loaded or clicked.
  ad->adViewWillPresentScreen(banner);
  ad->adViewWillDismissScreen(banner);
  ad->adViewDidDismissScreen(banner);
  ad->adViewWillLeaveApplication(banner);
  // A received ad is the hidden banner's private matter. Five calls go in and four are expected
  // out, so passing this one on would break the comparison.
  ad->adViewDidReceiveAd(banner);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willPresent", "willDismiss", "didDismiss", "willLeave"}));

  ad->adViewDidFailToReceiveAdWithError(banner, nullptr);
  EXPECT_FALSE(ad->clickHandlingBannerView());
  (void)std::dynamic_pointer_cast<ORVNativeContentAd>(ad)->headline();
  (void)std::dynamic_pointer_cast<ORVNativeContentAd>(ad)->body();
  // Headline and body have just been read, which is what a content ad's display check waits for.
  // The click therefore gets past that check and on to the banner that is gone.
  ad->performClickOnAsset("1001");  // nothing to run it in, and no crash
}

using NativeAdAssets = NativeAdScene;

// One row of the download table. The two paths choose what the server answers for each picture,
// and completes says which of the two loading callbacks must come, exactly once.
struct AssetCase {
  const char* name;
  bool appInstall;
  const char* imagePath;
  const char* otherImagePath;  // the logo or the icon
  bool completes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// AssetCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const AssetCase& assets, std::ostream* out) { *out << assets.name; }

// The scene is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class NativeAdAssetOutcomes : public NativeAdAssets, public testing::WithParamInterface<AssetCase> {};

// A failed image outside the required assets counts as done; a failed icon
// of an app-install ad fails the ad, once.
TEST_P(NativeAdAssetOutcomes, TellTheLoadingDelegateOnce) {
  const AssetCase& c = GetParam();
  // The two branches load different classes, so each is converted to the base pointer to give the
  // conditional a single type.
  std::shared_ptr<ORVNativeAd> ad =
      c.appInstall ? std::shared_ptr<ORVNativeAd>(loadedAd<ORVNativeAppInstallAd>(nativeAppInstallAdJSON(c.imagePath, c.otherImagePath)))
                   : std::shared_ptr<ORVNativeAd>(loadedAd<ORVNativeContentAd>(nativeContentAdJSON(c.imagePath, c.otherImagePath)));
  ASSERT_TRUE(ad);
  // Every download has ended by then, or soon after a failure.
  ASSERT_TRUE(runMainLoopUntil([&] { return ad->completedAssets() == ad->requestedAssets(); }, kViewabilityDeadline));
  // The extra time lets a second, unwanted callback arrive before the counts are compared.
  runMainLoopFor(0.2);
  EXPECT_EQ(loading->finished, c.completes ? 1 : 0);
  EXPECT_EQ(loading->failed, c.completes ? 0 : 1);
  EXPECT_EQ(ad->failedToLoadRequiredAssets(), !c.completes);
  // A failed download keeps its name in this set. The wait above ended only when the completed set
  // equalled it, so completed means that a download is over, not that it succeeded.
  EXPECT_EQ(ad->requestedAssets(), (std::set<std::string>{"clickHandlingJavaScript", "image", c.appInstall ? "icon" : "logo"}));

  // Gives the size of the picture behind a path, or nothing for paths that yield no usable image.
  // The path is taken as std::string so that == compares text and not addresses.
  auto picture = [](const std::string& path) -> std::optional<CGSize> {
    if (path == kNativeImagePath) return CGSizeMake(32, 18);
    if (path == kNativeIconPath) return CGSizeMake(16, 16);
    if (path == kNativeLogoPath) return CGSizeMake(12, 12);
    return std::nullopt;
  };
  // An ASSERT inside a lambda leaves only the lambda, so the other picture is still checked after
  // a failure.
  auto check = [&](const UIImagePtr& image, const char* path, const char* what) {
    if (auto size = picture(path)) {
      ASSERT_TRUE(image) << what;
      EXPECT_EQ(image->size(), *size) << what;
    } else {
      EXPECT_FALSE(image) << what;
    }
  };
  if (auto app = std::dynamic_pointer_cast<ORVNativeAppInstallAd>(ad)) {
    check(app->image(), c.imagePath, "image");
    check(app->icon(), c.otherImagePath, "icon");
  } else if (auto content = std::dynamic_pointer_cast<ORVNativeContentAd>(ad)) {
    check(content->image(), c.imagePath, "image");
    check(content->logo(), c.otherImagePath, "logo");
  }
  // Nothing is claimed about the script of an ad that failed.
  if (c.completes) {
    EXPECT_EQ(ad->clickHandlingJavaScript(), adServerFixture("native-click-handler.js"));
  }
}

// Each kind gets one good row and rows with a single bad download. AppInstallIconMissing, for
// example, expects failed 1, finished 0, a null icon and still a 32 by 18 image, while the same
// missing path for a content logo completes. The names become part of the test names, so they must
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Downloads, NativeAdAssetOutcomes,
    testing::Values(AssetCase{"ContentAll", false, kNativeImagePath, kNativeLogoPath, true},
                    AssetCase{"ContentImageMissing", false, kNativeMissingImagePath, kNativeLogoPath, true},
                    AssetCase{"ContentImageUndecodable", false, kNativeUndecodableImagePath, kNativeLogoPath, true},
                    AssetCase{"ContentLogoMissing", false, kNativeImagePath, kNativeMissingImagePath, true},
                    AssetCase{"AppInstallAll", true, kNativeImagePath, kNativeIconPath, true},
                    AssetCase{"AppInstallImageMissing", true, kNativeMissingImagePath, kNativeIconPath, true},
                    AssetCase{"AppInstallIconUndecodable", true, kNativeImagePath, kNativeUndecodableImagePath, false},
                    AssetCase{"AppInstallIconMissing", true, kNativeImagePath, kNativeMissingImagePath, false}),
    [](const testing::TestParamInfo<AssetCase>& info) { return std::string(info.param.name); });

TEST_F(NativeAdAssets, AnUnreachableClickScriptFailsTheAd) {
  // Replaces the host that SetUp chose, before loading begins. The images still come from the
  // loopback server, because their URLs carry its origin, so only the script fails. The host is
  // shared state, and the next test's SetUp sets it again.
  ORVServerHosts::setAdScriptHost("127.0.0.1:1");
  auto ad = loadedAd<ORVNativeContentAd>(nativeContentAdJSON());
  ASSERT_TRUE(ad);
  ASSERT_TRUE(runMainLoopUntil([&] { return ad->completedAssets() == ad->requestedAssets(); }, kViewabilityDeadline));
  // Leaves time for a late second callback, so the count of one means something.
  runMainLoopFor(0.2);
  EXPECT_EQ(loading->failed, 1);
  EXPECT_EQ(loading->finished, 0);
  EXPECT_FALSE(ad->clickHandlingJavaScript());
}

// The click script is requested even when the configuration names no image, so its arrival alone
// completes the ad.
TEST_F(NativeAdAssets, AnAdWithoutImagesCompletesWithItsScript) {
  auto configuration = configurationOf(nativeContentAdJSON());
  configuration->removeObjectForKey("image");
  configuration->removeObjectForKey("secondary_image");
  // loadedAd starts from JSON text and cannot take an edited configuration, so its steps are
  // repeated here: the loading delegate is set before loading begins, then the callback is
  // awaited.
  auto ad = ORVNativeAd::nativeAdWithDictionary(*adDictionary(configuration));
  ASSERT_TRUE(ad);
  ad->setLoadingDelegate(loading);
  ad->beginLoadingAssets();
  ASSERT_TRUE(runMainLoopUntil([&] { return loading->finished + loading->failed > 0; }, kViewabilityDeadline));
  EXPECT_EQ(loading->finished, 1);
  EXPECT_EQ(ad->requestedAssets(), std::set<std::string>{"clickHandlingJavaScript"});
}

using NativeAdUse = NativeAdScene;

// Calling a getter is what marks an asset as displayed. For a content ad the impression waits for
// both headline and body.
TEST_F(NativeAdUse, ImpressionsWaitForTheAssetsThatMustBeDisplayedAndPingEveryTime) {
  auto ad = loadedAd<ORVNativeContentAd>(nativeContentAdJSON());
  ASSERT_TRUE(ad);
  (void)ad->headline();
  // Refused, since only the headline has been read.
  ad->recordImpression();
  EXPECT_TRUE(log.contains("All required assets must be displayed before recording an impression."));
  (void)ad->callToAction();  // not one of those that must be read
  // Still refused, because the body has not been read.
  ad->recordImpression();
  (void)ad->body();
  ad->recordImpression();
  ASSERT_TRUE(runMainLoopUntil([&] { return requestsTo(kNativeImpressionPath) >= 2; }, kViewabilityDeadline));
  // Impressions are not merged: a repeated call pings both URLs again, taking the total from 2 to
  // 4.
  ad->recordImpression();
  ASSERT_TRUE(runMainLoopUntil([&] { return requestsTo(kNativeImpressionPath) >= 4; }, kViewabilityDeadline));
  // Late pings get time to arrive. Had the two refused calls pinged as well, the total would be 8.
  runMainLoopFor(0.3);
  EXPECT_EQ(requestsTo(kNativeImpressionPath), 4u) << "two calls after reading, two URLs each";
}

TEST_F(NativeAdUse, AppInstallAdsNeedHeadlineCallToActionAndIconRead) {
  auto ad = loadedAd<ORVNativeAppInstallAd>(nativeAppInstallAdJSON());
  ASSERT_TRUE(ad);
  (void)ad->headline();
  (void)ad->body();
  (void)ad->callToAction();
  // The icon is the one required asset still unread, which is enough to refuse both the impression
  // and the click.
  ad->recordImpression();
  ad->performClickOnAsset("2001");
  EXPECT_TRUE(log.contains("All required assets must be displayed before recording an impression."));
  EXPECT_TRUE(log.contains("All required assets must be displayed before performing clicks."));
  // The body was read too but is not listed: only the assets that must be displayed are tracked.
  EXPECT_EQ(ad->readAssets(), (std::set<std::string>{"headline", "callToAction"}));
  (void)ad->icon();
  ad->recordImpression();
  ASSERT_TRUE(runMainLoopUntil([&] { return requestsTo(kNativeImpressionPath) >= 2; }, kViewabilityDeadline));
}

TEST_F(NativeAdUse, ClicksBeforeReadingReachNoScript) {
  auto ad = loadedAd<ORVNativeContentAd>(nativeContentAdJSON());
  ASSERT_TRUE(ad);
  // No getter has been called yet, so the display check has to stop this click.
  ad->performClickOnAsset("1001");
  EXPECT_TRUE(log.contains("All required assets must be displayed before performing clicks."));
  // That nothing happens cannot be waited for, so a click that slipped through is given half a
  // second to reach the server.
  runMainLoopFor(0.5);
  EXPECT_EQ(requestsTo(kNativeClickReportPath), 0u);
}

}  // namespace
