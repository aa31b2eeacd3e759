/*
 * Turns a ready-made dictionary into an ad. The base constructor reads the content, size,
 * orientation, tracking URLs and configurations, and the banner and interstitial constructors then
 * add one number each. Small helpers turn a missing key into nullopt, null or an empty list, so
 * that most fields need no check of their own.
 */
#include "ads/slot/ORVAd.h"

#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/foundation/ORVMacros.h"

long ORVOrientationFromString(const std::optional<std::string>& text) {
  if (!text) return ORVAdOrientationUnset;
  if (*text == "any") return ORVAdOrientationAny;
  if (*text == "portrait") return ORVAdOrientationPortrait;
  if (*text == "landscape") return ORVAdOrientationLandscape;
  return ORVAdOrientationUnset;
}

void ORVURLSet::add(const NSURLPtr& url) {
  if (!url) return;
  for (const auto& existing : urls_) {
    // Equality is judged by isEqual, not by pointer, so two separate objects for the same URL
    // count as one. The first one added stays and keeps its place.
    if (existing->isEqual(url.get())) return;
  }
  urls_.push_back(url);
}

namespace {

std::optional<std::string> stringFor(const NSDictionary& d, const char* key) {
  auto text = orv_objectForKey<NSString>(d, key);
  return text ? std::optional<std::string>(text->str()) : std::nullopt;
}

NSURLPtr urlFor(const NSDictionary& d, const char* key) {
  auto text = stringFor(d, key);
  return text ? NSURL::URLWithString(*text) : nullptr;
}

std::vector<NSURLPtr> urlsFor(const NSDictionary& d, const char* key) {
  auto strings = orv_objectForKey<NSArray>(d, key);
  return strings ? ORVURLsFromStrings(*strings) : std::vector<NSURLPtr>();
}

}  // namespace

ORVAd::ORVAd()
    : statistics_(std::make_shared<ORVStatisticDictionary>(
          std::static_pointer_cast<ORVStatisticDictionaryDelegate>(ORVApplication::sharedApplication()))) {}

// Delegating to the default constructor first gives this ad its statistics as well.
ORVAd::ORVAd(const NSDictionary& d) : ORVAd() {
  auto html = stringFor(d, "ad_html");
  auto baseURL = urlFor(d, "ad_base_url");
  // Inline HTML counts only together with a base URL. If either is missing or the HTML is empty,
  // both are left unset and the ad relies on "ad_url".
  if (html && !html->empty() && baseURL) {
    adHTML_ = html;
    adBaseURL_ = baseURL;
  } else {
    adURL_ = urlFor(d, "ad_url");
  }
  if (auto size = stringFor(d, "ad_size")) size_ = ORVAdSizeFromCGSize(ORVAdSizeFromString(*size));
  long orientation = ORVOrientationFromString(stringFor(d, "orientation"));
  // "portrait" gives 2 and "landscape" gives 3; "any", an unknown word or a missing key all give
  // 1. An ad built from a dictionary therefore does not stay at Unset.
  supportedOrientations_ =
      orientation == ORVAdOrientationPortrait || orientation == ORVAdOrientationLandscape ? orientation
                                                                                          : ORVAdOrientationAny;
  if (auto javaScript = orv_objectForKey<NSNumber>(d, "ad_is_javascript")) {
    hasAdNetworkJavaScript_ = javaScript->boolValue();
  }
  // The passback URL is read only for a JavaScript ad, so the flag has to be read first.
  if (hasAdNetworkJavaScript_) adNetworkPassbackURL_ = urlFor(d, "ad_passback_url");
  debugDialog_ = stringFor(d, "debug_dialog");
  setActiveViewConfigurations(orv_objectForKey<NSDictionary>(d, "active_view"));
  swipeToViewControllerConfigurations_ = ORVSwipeToViewControllerConfigurations::configurationsWithSwipeConfigurations(
      orv_objectForKey<NSDictionary>(d, "swipe_to_viewcontroller"));
  addClickURLsFromArray(urlsFor(d, "click_urls"));
  addImpressionURLsFromArray(urlsFor(d, "impression_urls"));
  addManualImpressionURLsFromArray(urlsFor(d, "manual_impression_urls"));
}

ORVAdBanner::ORVAdBanner(const NSDictionary& d) : ORVAd(d) {
  if (auto rate = orv_objectForKey<NSNumber>(d, "refresh_rate")) refreshInterval_ = rate->doubleValue();
}

ORVAdInterstitial::ORVAdInterstitial(const NSDictionary& d) : ORVAd(d) {
  if (auto timeout = orv_objectForKey<NSNumber>(d, "interstitial_timeout")) interstitialTimeout_ = timeout->doubleValue();
}
