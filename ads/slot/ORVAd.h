/*
 * Holds the state of an ad as plain fields with accessors, filled either from a dictionary or step
 * by step by a fetcher. The fetcher reads the HTML and URL fields to decide whether a load is
 * needed, then writes the body, base URL and header values back through the setters. Tracking URLs
 * only accumulate, while the other setters replace what was there. The banner and interstitial
 * types each add one timing value to the shared base.
 */
#pragma once
// One served ad: where its HTML comes from, how it is shown, the URLs to
// ping on impression and click, and the statistics that follow it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/foundation/ORVStatisticDictionary.h"
#include "ads/screens/ORVSwipeToViewControllerConfigurations.h"
#include "ads/slot/ORVAdSize.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"

// None doubles as the failure value: the fetcher sets it when the headers contradict the content
// type, and does not deliver an ad that still has it.
enum ORVAdResponseType : unsigned long {
  ORVAdResponseTypeNone = 0,
  ORVAdResponseTypeHTML = 1,
  ORVAdResponseTypeMediation = 2,
  ORVAdResponseTypeNative = 3,
  ORVAdResponseTypeCustomRendering = 4,
};

// Unset is 0 so that a parsed orientation can be tested as a condition: the fetcher changes the ad
// only for a non-zero result.
enum ORVAdOrientation : long {
  ORVAdOrientationUnset = 0,
  ORVAdOrientationAny = 1,
  ORVAdOrientationPortrait = 2,
  ORVAdOrientationLandscape = 3,
};

// "any" 1, "portrait" 2, "landscape" 3, exactly; anything else 0.
long ORVOrientationFromString(const std::optional<std::string>& text);

// URLs without repeats, in the order they were added.
class ORVURLSet {
 public:
  // Ignores null and any URL equal to one already held. Each call compares against the whole list,
  // so the cost grows with its length.
  void add(const NSURLPtr& url);
  // Repeats within the given list are dropped too: adding A, B, A to an empty set leaves A, B.
  void addAll(const std::vector<NSURLPtr>& urls) {
    for (const auto& url : urls) add(url);
  }
  const std::vector<NSURLPtr>& urls() const { return urls_; }
  std::size_t count() const { return urls_.size(); }

 private:
  std::vector<NSURLPtr> urls_;
};

class ORVAd : public NSObject {
 public:
  // Starts with no content and response type none, but with a statistics object already in place.
  ORVAd();
  // The ad of a ready-made dictionary ("ad_html", "ad_base_url", "ad_url", ...).
  explicit ORVAd(const NSDictionary& dictionary);
  NS_DECLARE_CLASS(ORVAd)

  void addClickURLsFromArray(const std::vector<NSURLPtr>& urls) { clickURLs_.addAll(urls); }
  // There is no matching remove or clear: headers applied several times during one fetch add to
  // the same set, which drops the repeats.
  void addImpressionURLsFromArray(const std::vector<NSURLPtr>& urls) { impressionURLs_.addAll(urls); }
  void addManualImpressionURLsFromArray(const std::vector<NSURLPtr>& urls) { manualImpressionURLs_.addAll(urls); }

  const ORVURLSet& clickURLs() const { return clickURLs_; }
  const ORVURLSet& impressionURLs() const { return impressionURLs_; }
  const ORVURLSet& manualImpressionURLs() const { return manualImpressionURLs_; }
  bool scrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool isMRAIDEnabled() const { return MRAIDEnabled_; }
  void setMRAIDEnabled(bool enabled) { MRAIDEnabled_ = enabled; }
  bool hasAdNetworkJavaScript() const { return hasAdNetworkJavaScript_; }
  void setHasAdNetworkJavaScript(bool value) { hasAdNetworkJavaScript_ = value; }
  // Created by the constructor and without a setter, so the ad keeps the same statistics object
  // for life.
  const std::shared_ptr<ORVStatisticDictionary>& statistics() const { return statistics_; }
  const NSURLPtr& adBaseURL() const { return adBaseURL_; }
  void setAdBaseURL(NSURLPtr url) { adBaseURL_ = std::move(url); }
  const std::optional<std::string>& adHTML() const { return adHTML_; }
  void setAdHTML(std::optional<std::string> html) { adHTML_ = std::move(html); }
  const NSURLPtr& adURL() const { return adURL_; }
  void setAdURL(NSURLPtr url) { adURL_ = std::move(url); }
  const std::shared_ptr<NSDictionary>& activeViewConfigurations() const { return activeViewConfigurations_; }
  // Stores a copy, so the ad does not share the caller's dictionary object; null clears the
  // configurations.
  void setActiveViewConfigurations(std::shared_ptr<NSDictionary> configurations) {
    activeViewConfigurations_ = configurations ? configurations->copy() : nullptr;
  }
  const std::shared_ptr<ORVSwipeToViewControllerConfigurations>& swipeToViewControllerConfigurations() const {
    return swipeToViewControllerConfigurations_;
  }
  void setSwipeToViewControllerConfigurations(std::shared_ptr<ORVSwipeToViewControllerConfigurations> configurations) {
    swipeToViewControllerConfigurations_ = std::move(configurations);
  }
  ORVAdResponseType responseType() const { return responseType_; }
  void setResponseType(ORVAdResponseType type) { responseType_ = type; }
  double reloadInterval() const { return reloadInterval_; }
  // In seconds. The fetcher passes on only values of 0 or more, but the setter itself does not
  // check.
  void setReloadInterval(double seconds) { reloadInterval_ = seconds; }
  long supportedOrientations() const { return supportedOrientations_; }
  void setSupportedOrientations(long orientations) { supportedOrientations_ = orientations; }
  const std::optional<std::string>& debugDialog() const { return debugDialog_; }
  void setDebugDialog(std::optional<std::string> text) { debugDialog_ = std::move(text); }
  const std::optional<std::string>& customAdSizeString() const { return customAdSizeString_; }
  void setCustomAdSizeString(std::optional<std::string> text) { customAdSizeString_ = std::move(text); }
  const NSURLPtr& adNetworkPassbackURL() const { return adNetworkPassbackURL_; }
  void setAdNetworkPassbackURL(NSURLPtr url) { adNetworkPassbackURL_ = std::move(url); }
  ORVAdSize size() const { return size_; }
  void setSize(ORVAdSize size) { size_ = size; }

 private:
  ORVURLSet clickURLs_;
  ORVURLSet impressionURLs_;
  ORVURLSet manualImpressionURLs_;
  bool scrollEnabled_ = true;
  bool MRAIDEnabled_ = false;
  bool hasAdNetworkJavaScript_ = false;
  std::shared_ptr<ORVStatisticDictionary> statistics_;
  NSURLPtr adBaseURL_;
  // Nullopt means the HTML has still to be fetched. An empty string counts as present, so the
  // fetcher makes no request for it, yet it ends as a no-fill error because there is nothing to
  // show.
  std::optional<std::string> adHTML_;
  NSURLPtr adURL_;
  std::shared_ptr<NSDictionary> activeViewConfigurations_;
  std::shared_ptr<ORVSwipeToViewControllerConfigurations> swipeToViewControllerConfigurations_;
  ORVAdResponseType responseType_ = ORVAdResponseTypeNone;
  double reloadInterval_ = 0;
  // Stays 0 until a dictionary or an orientation header supplies a value.
  long supportedOrientations_ = ORVAdOrientationUnset;
  std::optional<std::string> debugDialog_;
  // The size as the server's header wrote it, unparsed and separate from size_.
  std::optional<std::string> customAdSizeString_;
  NSURLPtr adNetworkPassbackURL_;
  ORVAdSize size_{};
};

class ORVAdBanner : public ORVAd {
 public:
  ORVAdBanner() = default;
  // Also reads "refresh_rate" (a number).
  explicit ORVAdBanner(const NSDictionary& dictionary);
  NS_DECLARE_CLASS(ORVAdBanner)
  double refreshInterval() const { return refreshInterval_; }
  void setRefreshInterval(double seconds) { refreshInterval_ = seconds; }

 private:
  // Separate from the base's reload interval: the dictionary's "refresh_rate" lands here, while
  // the fetcher puts the refresh header into reloadInterval_.
  double refreshInterval_ = 0;
};

class ORVAdInterstitial : public ORVAd {
 public:
  ORVAdInterstitial() = default;
  // Also reads "interstitial_timeout" (a number).
  explicit ORVAdInterstitial(const NSDictionary& dictionary);
  NS_DECLARE_CLASS(ORVAdInterstitial)
  double interstitialTimeout() const { return interstitialTimeout_; }
  void setInterstitialTimeout(double seconds) { interstitialTimeout_ = seconds; }

 private:
  // Filled from the dictionary only; the fetcher stores the timeout header in the user defaults
  // instead of here.
  double interstitialTimeout_ = 0;
};
