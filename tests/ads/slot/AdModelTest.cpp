/*
 * Checks how ORVAd and its banner and interstitial kinds take their values from a dictionary, and
 * how ORVAdType objects compare. A test passes keys to a constructor and reads the properties
 * back, with no fetch involved. Values of the wrong class and malformed URLs raise no error; the
 * property just keeps its default.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVApplication.h"
#include "ads/slot/ORVAd.h"
#include "ads/slot/ORVAdType.h"
#include "platform/foundation/NSNumber.h"

namespace {

TEST(AdModel, PlainAdStartsEmpty) {
  ORVAd ad;
  EXPECT_TRUE(ad.scrollEnabled());
  // Unset differs from Any: an ad built from a dictionary without a usable orientation reports
  // Any, as the tests below show.
  EXPECT_EQ(ad.supportedOrientations(), ORVAdOrientationUnset);
  EXPECT_EQ(ad.responseType(), ORVAdResponseTypeNone);
  EXPECT_TRUE(ad.statistics());
  EXPECT_EQ(ad.statistics()->delegate(), ORVApplication::sharedApplication());
  EXPECT_EQ(ad.clickURLs().count(), 0u);
}

TEST(AdModel, HTMLNeedsABaseURLElseTheAdIsFetched) {
  // With a usable base URL the ad is complete, so the HTML is kept and ad_url is dropped although
  // it was given.
  ORVAd withBase(*NSDictionary::withStringKeys(
      {{"ad_html", NSStr("<p>")}, {"ad_base_url", NSStr("http://b/")}, {"ad_url", NSStr("http://a/")}}));
  EXPECT_EQ(withBase.adHTML(), "<p>");
  EXPECT_EQ(withBase.adBaseURL()->absoluteString(), "http://b/");
  EXPECT_FALSE(withBase.adURL());

  // A base URL that does not parse takes the HTML down with it. ad_url is then kept, so the ad can
  // be fetched instead.
  ORVAd badBase(*NSDictionary::withStringKeys(
      {{"ad_html", NSStr("<p>")}, {"ad_base_url", NSStr("not a url")}, {"ad_url", NSStr("http://a/")}}));
  EXPECT_FALSE(badBase.adHTML());
  EXPECT_FALSE(badBase.adBaseURL());
  EXPECT_EQ(badBase.adURL()->absoluteString(), "http://a/");
}

TEST(AdModel, DictionaryKeys) {
  ORVAdBanner ad(*NSDictionary::withStringKeys({
      {"ad_size", NSStr("300x250")},
      {"orientation", NSStr("landscape")},
      {"ad_is_javascript", NSNumber::numberWithBool(true)},
      {"ad_passback_url", NSStr("http://p/")},
      {"debug_dialog", NSStr("debug")},
      {"active_view", NSDictionary::withStringKeys({{"k", NSStr("v")}})},
      {"click_urls", NSArray::arrayWithObjects({NSStr("http://c/1"), NSStr("bad url"), NSStr("http://c/1")})},
      {"impression_urls", NSArray::arrayWithObjects({NSStr("http://i/")})},
      {"manual_impression_urls", NSArray::arrayWithObjects({NSStr("http://m/")})},
      {"refresh_rate", NSNumber::numberWithDouble(30)},
  }));
  EXPECT_TRUE(ORVAdSizesEqual(ad.size(), kORVAdSizeMediumRectangle));
  EXPECT_EQ(ad.supportedOrientations(), ORVAdOrientationLandscape);
  EXPECT_TRUE(ad.hasAdNetworkJavaScript());
  EXPECT_EQ(ad.adNetworkPassbackURL()->absoluteString(), "http://p/");
  EXPECT_EQ(ad.debugDialog(), "debug");
  EXPECT_TRUE(ad.activeViewConfigurations());
  // Present although the dictionary has no key for it.
  EXPECT_TRUE(ad.swipeToViewControllerConfigurations());
  // Of three entries, one is malformed and one is a repeat, which leaves 1.
  EXPECT_EQ(ad.clickURLs().count(), 1u);
  EXPECT_EQ(ad.impressionURLs().count(), 1u);
  EXPECT_EQ(ad.manualImpressionURLs().count(), 1u);
  EXPECT_DOUBLE_EQ(ad.refreshInterval(), 30);
}

TEST(AdModel, ValuesOfTheWrongKindAreIgnored) {
  ORVAdBanner ad(*NSDictionary::withStringKeys({{"ad_is_javascript", NSStr("1")},
                                                {"ad_passback_url", NSStr("http://p/")},
                                                {"refresh_rate", NSStr("30")},
                                                {"active_view", NSStr("x")},
                                                {"orientation", NSStr("Portrait")}}));
  EXPECT_FALSE(ad.hasAdNetworkJavaScript());
  // This URL is well formed. It is missing because the JavaScript flag came as a string and was
  // not accepted; with a real true, as in DictionaryKeys, the same URL is kept.
  EXPECT_FALSE(ad.adNetworkPassbackURL());
  EXPECT_EQ(ad.refreshInterval(), 0);
  EXPECT_FALSE(ad.activeViewConfigurations());
  // "Portrait" is not a known word, and the fallback is Any.
  EXPECT_EQ(ad.supportedOrientations(), ORVAdOrientationAny);
  ORVAdInterstitial interstitial(*NSDictionary::withStringKeys({{"interstitial_timeout", NSNumber::numberWithInt(4)}}));
  EXPECT_EQ(interstitial.interstitialTimeout(), 4);
  EXPECT_EQ(interstitial.supportedOrientations(), ORVAdOrientationAny);
}

TEST(AdModel, OrientationWords) {
  // Matching depends on case. An unknown word, an empty string and no string at all give the same
  // 0.
  const std::pair<std::optional<std::string>, long> cases[] = {
      {"any", 1}, {"portrait", 2}, {"landscape", 3}, {"Portrait", 0}, {"", 0}, {std::nullopt, 0}};
  for (const auto& [text, value] : cases) EXPECT_EQ(ORVOrientationFromString(text), value);
}

TEST(AdType, EqualityHashAndDescription) {
  auto interstitial = ORVAdType::interstitialAdType();
  EXPECT_TRUE(interstitial->isEqual(ORVAdType::interstitialAdType().get()));
  EXPECT_EQ(interstitial->hash(), 1u);
  EXPECT_TRUE(interstitial->isValid());
  EXPECT_EQ(interstitial->description(), "ORVAdType interstitial type");

  auto banner = ORVAdType::bannerAdTypeForSize(kORVAdSizeBanner);
  // A second object for the same size must be equal and have the same hash, or the types could not
  // serve as keys.
  auto same = ORVAdType::bannerAdTypeForSize(kORVAdSizeBanner);
  EXPECT_TRUE(banner->isEqual(same.get()));
  EXPECT_EQ(banner->hash(), same->hash());
  // Same width and height as the banner constant, but other flags, so the types differ.
  EXPECT_FALSE(banner->isEqual(ORVAdType::bannerAdTypeForSize({{320, 50}, 1}).get()));
  EXPECT_EQ(banner->description(), "ORVAdType banner with size: kORVAdSizeBanner");
  // A banner type made from the invalid size equals the interstitial type and yet is not valid.
  // Equality with the interstitial type thus does not prove that a type can be used.
  EXPECT_TRUE(ORVAdType::bannerAdTypeForSize(kORVAdSizeInvalid)->isEqual(interstitial.get()));
  EXPECT_FALSE(ORVAdType::bannerAdTypeForSize(kORVAdSizeInvalid)->isValid());
  EXPECT_FALSE(banner->isEqual(NSStr("x").get()));
}

}  // namespace
