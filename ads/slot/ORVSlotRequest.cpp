/*
 * Begins a load by one of two roads. A request whose extras carry an ad or a URL goes straight to
 * loadAdHeaders; otherwise the SDK-core page is asked for a URL and the slot waits. The outcome
 * returns through loadAdURL, invalidJavaScriptRequest or failedJavaScriptFile, which do nothing
 * once the slot no longer awaits a URL. requestParameters gathers what the page needs, and calling
 * it has effects: it takes over the pending ad statistics and clears a one-time flag.
 */
#include <cstdio>

#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/screens/ORVPublisherToolbarCredentials.h"
#include "ads/slot/ORVSlot.h"
#include "ads/slot/ORVSlotCollaborators.h"
#include "ads/web/ORVActiveViewOMSGHandler.h"
#include "ads/web/ORVMRAIDInterceptor.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIScreen.h"

// The start of a load and the slot's side of the SDK-core page: the request
// parameters the page turns into the ad URL, and the page's answer.

namespace {

// Serves both as the value written for a set flag and as the value loadAdURL compares the page's
// answer with.
constexpr const char kFlagSet[] = "1";

// Null and empty count alike, so an empty dictionary leaves its key out of the signals.
bool hasEntries(const std::shared_ptr<NSDictionary>& dictionary) { return dictionary && dictionary->count() > 0; }

// "p" and "l" force portrait and landscape; anything else leaves the ad's own.
long orientationOverride(const NSDictionary* extras) {
  auto value = extras ? orv_objectForKey<NSString>(*extras, "_orientation") : nullptr;
  if (!value) return ORVAdOrientationUnset;
  if (value->str() == "p") return ORVAdOrientationPortrait;
  if (value->str() == "l") return ORVAdOrientationLandscape;
  return ORVAdOrientationUnset;
}

void applyOrientation(ORVAd& ad, long orientation) {
  if (orientation != ORVAdOrientationUnset) ad.setSupportedOrientations(orientation);
}

void setFlag(NSMutableDictionary& parameters, const char* key) { parameters.setObjectForKey(NSStr(kFlagSet), key); }

}  // namespace

void ORVSlot::loadRequestAutoRefresh(const std::shared_ptr<ORVRequest>& request, bool autoRefresh) {
  const std::shared_ptr<ORVRequest> given = request ? request : ORVRequest::request();
  // Refused while another request is under way, after invalidation, with the app inactive or on an
  // unsupported system. The return is silent and comes before the slot's state or stored request
  // has changed.
  if (!shouldMakeRequest(given)) return;
  // Has to run before loadAdHeaders: the statistics it takes depend on isMediating, which reads
  // ad_, and loadAdHeaders clears ad_.
  willRequestAdURL();
  setRequest(given);
  hasAutoRefreshed_ = autoRefresh;

  // Reading them drops the client's own use-once extras from the stored copy.
  const std::shared_ptr<NSDictionary> extras = request_->networkExtrasAdditionalParameters();
  const long orientation = orientationOverride(extras.get());
  if (extras) {
    // A ready ad wins over "_requestUrl" when the extras hold both.
    if (auto adDictionary = orv_objectForKey<NSDictionary>(*extras, "_ad")) {
      // The class matters, since loadAdHeaders reads the size and refresh interval of a banner
      // slot's ad only if it is an ORVAdBanner.
      std::shared_ptr<ORVAd> ad = adTypeIsInterstitial()
                                      ? std::shared_ptr<ORVAd>(std::make_shared<ORVAdInterstitial>(*adDictionary))
                                      : std::shared_ptr<ORVAd>(std::make_shared<ORVAdBanner>(*adDictionary));
      applyOrientation(*ad, orientation);
      loadAdHeaders(ad, orv_objectForKey<NSDictionary>(*extras, "_adHeaders"));
      return;
    }
    if (auto url = orv_objectForKey<NSURL>(*extras, "_requestUrl")) {
      ORVMRAIDInterceptor::allow();
      auto ad = std::make_shared<ORVAd>();
      ad->setAdURL(url);
      applyOrientation(*ad, orientation);
      loadAdHeaders(ad, nullptr);
      return;
    }
  }
  ORVSlotCollaborators::buildAdURL(self<ORVSlot>());
}

// Sizes that convert to 320 by 50 and 300 by 250 give "320x50|300x250". The casts cut fractions
// off, so 320.5 becomes 320. An empty list gives an empty text, for which the caller leaves "sz"
// out.
std::string ORVSlot::multipleAdSizeParameterFromSizes(const std::vector<ORVAdSize>& sizes) {
  std::string text;
  for (const ORVAdSize& adSize : sizes) {
    const CGSize size = ORVAdSizeToCGSize(adSize);
    // Two 64-bit numbers of at most 20 digits each, the "x" and the final null need 42 bytes, so
    // 48 hold any pair.
    char item[48];
    std::snprintf(item, sizeof item, "%lux%lu", static_cast<unsigned long>(size.width),
                  static_cast<unsigned long>(size.height));
    if (!text.empty()) text += "|";
    text += item;
  }
  return text;
}

// Groups without entries are left out, so a count of zero lets requestParameters omit
// "quality_signals" altogether.
std::shared_ptr<NSMutableDictionary> ORVSlot::qualitySignals() {
  const auto application = ORVApplication::sharedApplication();
  auto signals = NSMutableDictionary::dictionary();
  if (hasEntries(applicationStatistics_)) signals->setObjectForKey(applicationStatistics_, "app");
  if (auto slots = application->slotStatisticsDictionary(); hasEntries(slots)) signals->setObjectForKey(slots, "slots");
  if (request_ && hasEntries(request_->privateMediationExtras())) {
    signals->setObjectForKey(request_->privateMediationExtras(), "request");
  }
  // These are now this request's to report: a valid ad drops them, a failure
  // gives them back.
  pendingAdStatistics_ = application->pendingAdStatistics();
  if (!pendingAdStatistics_.empty()) {
    auto ads = NSMutableArray::array();
    for (const auto& statistics : pendingAdStatistics_) ads->addObject(statistics->dictionary());
    signals->setObjectForKey(ads, "ads");
  }
  return signals;
}

void ORVSlot::addPlacementParameters(NSMutableDictionary& parameters) {
  const auto owner = slotDelegate();
  // An interstitial reports its format alone; sizes, frame and bounds are sent for banners.
  if (adTypeIsInterstitial()) {
    parameters.setObjectForKey(NSStr("interstitial_mb"), "format");
  } else {
    if (auto sizes = owner ? owner->validAdSizes() : std::nullopt) {
      const std::string text = multipleAdSizeParameterFromSizes(*sizes);
      if (!text.empty()) parameters.setObjectForKey(NSStr(text), "sz");
    }
    const std::optional<CGRect> frame = owner ? owner->frame() : std::nullopt;
    const std::optional<CGRect> bounds = owner ? owner->bounds() : std::nullopt;
    // Frame and bounds fall back separately to the web view's own when there is no owner or it
    // gives none.
    parameters.setObjectForKey(ORVActiveViewDictionaryFromRect(frame ? *frame : webView_->frame()), "ad_frame");
    parameters.setObjectForKey(ORVActiveViewDictionaryFromRect(bounds ? *bounds : webView_->bounds()), "ad_bounds");
  }
  // The height flag counts only together with full width: both flags send "smart_w" and "smart_h",
  // while the smart flag alone sends neither.
  const std::uint64_t flags = adType_ ? adType_->adSize().flags : 0;
  if (flags & kORVAdSizeFlagFullWidth) {
    parameters.setObjectForKey(NSStr("full"), "smart_w");
    if (flags & kORVAdSizeFlagSmart) parameters.setObjectForKey(NSStr("auto"), "smart_h");
  }
}

std::shared_ptr<NSDictionary> ORVSlot::requestParameters() {
  // The slot adds its keys to a copy, which keeps them out of the request's own dictionary. As
  // they are set afterwards, they replace entries of the same name from the request.
  auto parameters = request_ ? request_->parameters()->mutableCopy() : NSMutableDictionary::dictionary();
  if (auto signals = qualitySignals(); signals->count() > 0) parameters->setObjectForKey(signals, "quality_signals");
  if (adUnitID_ && !adUnitID_->empty()) parameters->setObjectForKey(NSStr(*adUnitID_), "slotname");
  addPlacementParameters(*parameters);

  // The page's answer can carry this ID back, which is how loadAdURL tells an earlier request's
  // answer from the current one.
  if (requestID_) parameters->setObjectForKey(NSStr(*requestID_), "request_id");
  if (const auto owner = slotDelegate()) {
    if (auto position = owner->coordinatesOfContentInScreen(UIScreen::mainScreen())) {
      parameters->setObjectForKey(position, "ad_pos");
    }
  }
  if (ORVPublisherToolbarCredentials::hasToolbarCredentials()) setFlag(*parameters, "dpt");
  if (calledLoadAndDisplayRequest_) {
    setFlag(*parameters, "cladr");
    // Reported once, so that a later refresh does not claim it again.
    calledLoadAndDisplayRequest_ = false;
  }
  if (manualImpressionsEnabled_) setFlag(*parameters, "d_imp_hdr");
  if (inAppPurchaseDelegate()) setFlag(*parameters, "iap_set");
  if (NSUserDefaults::standardUserDefaults()->boolForKey("orvane_orv_use_https")) setFlag(*parameters, "forceHttps");
  return parameters;
}

void ORVSlot::loadAdURL(const NSNotificationPtr& message) {
  const std::shared_ptr<NSDictionary> answer = message ? message->userInfo() : nullptr;
  // An answer for a request this slot has since cancelled, or for an earlier
  // one, must not start a load of its own.
  if (!isAwaitingAdURL()) return;
  if (auto answeredID = answer ? orv_objectForKey<NSString>(*answer, "request_id") : nullptr) {
    // Only a differing ID rejects the answer; one without an ID, or a slot that has none, passes.
    if (requestID_ && answeredID->str() != *requestID_) return;
  }
  didReceiveAdURL();
  if (answer && answer->objectForKey("errors")) {
    // Although neither flag is set, the failure path still schedules a reload if no timer is
    // running; a running one keeps its time.
    didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(
        ORVRequestError::errorWithCode(kORVErrorInvalidRequest, request_.get()), false, false);
    return;
  }
  countRequestScenario(answer ? orv_objectForKey<NSString>(*answer, "request_scenario") : nullptr);
  auto protection = answer ? orv_objectForKey<NSString>(*answer, "enable_auto_click_protection") : nullptr;
  // Set on the delegate in place now. The methods that later replace the delegate read the setting
  // first and carry it over.
  if (protection && protection->str() == kFlagSet) ORVSlotCollaborators::setAutoClickProtected(webViewDelegate_);
  auto ad = std::make_shared<ORVAd>();
  if (auto url = answer ? orv_objectForKey<NSString>(*answer, "url") : nullptr) ad->setAdURL(NSURL::URLWithString(url->str()));
  loadAdHeaders(ad, nullptr);
}

// "offline_buffer" raises "bas_off" and "oar" and records "losn"; "offline_empty" does the same
// without "bas_off"; "online_buffer" raises "bas_on" alone. didFetchAdContent later zeroes the
// three counters but leaves "losn".
void ORVSlot::countRequestScenario(const std::shared_ptr<NSString>& scenario) {
  if (!scenario) return;
  const auto& statistics = ORVApplication::sharedApplication()->statistics();
  const std::string& name = scenario->str();
  const bool offline = name == "offline_empty" || name == "offline_buffer";
  if (name == "offline_buffer") statistics->incrementNumberForKey("bas_off", false);
  if (name == "online_buffer") statistics->incrementNumberForKey("bas_on", false);
  if (!offline) return;
  statistics->incrementNumberForKey("oar", false);
  // The sequence number of the last request made while offline.
  statistics->setObjectForKey(statistics->objectForKey("seq_num"), "losn", false);
}

void ORVSlot::invalidJavaScriptRequest() {
  if (!isAwaitingAdURL()) return;
  didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(
      ORVRequestError::errorWithCode(kORVErrorInvalidRequest, request_.get()), false, false);
}

void ORVSlot::failedJavaScriptFile() {
  if (!isAwaitingAdURL()) return;
  // Ends in the SDKCoreFailed state rather than Failed; isMakingRequest treats both as idle, so a
  // new load may start.
  didFailToRetrieveSDKCoreWithError(ORVRequestError::errorWithCode(kORVErrorNetworkError));
}
