/*
 * Counts a click, notes it in the current ad's statistics and returns the URL to go on with: the
 * one given, or one with a click parameter added when the host is an ad server's and the URL has
 * an "ai" value. The ad servers' domains come from the user defaults, with a built-in list behind
 * them. The ping methods send the current ad's URL lists to the shared trackers and do nothing
 * without an ad.
 */
#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVNotification.h"
#include "ads/foundation/ORVTiming.h"
#include "ads/foundation/ORVURLAdditions.h"
#include "ads/slot/ORVSignals.h"
#include "ads/slot/ORVSlot.h"
#include "ads/slot/ORVSlotCollaborators.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

// Used when the ad servers have not named their domains.
constexpr const char* kBuiltInAdDomains[] = {".orvane.com", ".orvaneadservices.com", ".orvanesyndication.com"};

std::vector<std::string> adDomains() {
  std::vector<std::string> domains;
  auto configured = NSUserDefaults::standardUserDefaults()->stringForKey("as_domains");
  if (configured && !configured->str().empty()) {
    const std::string& text = configured->str();
    std::size_t start = 0;
    // Empty items are skipped: ".a.com,,.b.com" gives ".a.com" and ".b.com". The last item has no
    // comma, so the end of the text stands in for one and start then passes the size, ending the
    // loop.
    while (start <= text.size()) {
      std::size_t comma = text.find(',', start);
      if (comma == std::string::npos) comma = text.size();
      // An empty item would make every host an ad server's.
      if (comma > start) domains.push_back(text.substr(start, comma - start));
      start = comma + 1;
    }
  }
  // A setting made up of commas alone also ends here, since it leaves no items.
  if (domains.empty()) domains.assign(std::begin(kBuiltInAdDomains), std::end(kBuiltInAdDomains));
  return domains;
}

void track(const ORVURLSet& urls) { ORVSlotCollaborators::trackURLs(urls.urls()); }

}  // namespace

NSURLPtr ORVSlot::updateStatsAndReturnSpamClickURL(const NSURLPtr& url) {
  // These come back before anything is counted, so they never show up as clicks.
  if (!url || ORVNotification::isNotificationURL(*url) || url->absoluteString() == "about:blank") return url;

  ORVApplication::sharedApplication()->incrementTotalAdClickCount();
  if (ad_) {
    const auto& statistics = ad_->statistics();
    statistics->setObjectForKey(NSNumber::numberWithUnsignedLongLong(ORVAbsoluteTime::absoluteTimeInMilliseconds()),
                                "tclickcurr", false);
    statistics->incrementNumberForKey("pcc", true);
    if (auto ticket = orv_impressionTicket(*url)) statistics->setObjectForKey(NSString::string(*ticket), "pit", false);
  }

  auto query = url->query();
  // The click is already recorded by now; the returns from here on merely leave the URL without
  // the added parameter.
  if (!query || query->empty() || !isOrvaneAdURL(*url)) return url;
  auto clickIdentifier = orv_parameterValueForKey(*url, "ai");
  if (!clickIdentifier || clickIdentifier->empty()) return url;
  std::string clickParameter;
  if (!ORVSignalsFillClickParameter(*clickIdentifier, clickParameter)) return url;
  auto annotated = orv_appendQueryValue(*url, std::nullopt, clickParameter);
  return annotated ? annotated : url;
}

bool ORVSlot::isOrvaneAdURL(const NSURL& url) const {
  auto host = url.host();
  if (!host) return false;
  for (const auto& domain : adDomains()) {
    // The size test keeps the subtraction from wrapping below zero. For ".orvane.com" (11
    // characters), "ads.orvane.com" (14) is compared from position 3 and matches, while
    // "orvane.com" (10) is too short.
    if (host->size() >= domain.size() && host->compare(host->size() - domain.size(), domain.size(), domain) == 0) {
      return true;
    }
  }
  return false;
}

void ORVSlot::pingClickURLs() {
  if (ad_) track(ad_->clickURLs());
}

void ORVSlot::pingImpressionURLs() {
  if (ad_) track(ad_->impressionURLs());
}

void ORVSlot::pingManualTrackingURLs() {
  if (ad_) track(ad_->manualImpressionURLs());
}
