/*
 * Turns clients' requests for an ad URL into script calls in one shared page. A request first
 * waits in a queue; when the page's load ends it moves to a table keyed by the identifier sent to
 * the page, and the page's answer or the time limit takes it out. If the web process ends, the
 * table's requests go back to the front of the queue. The ticket stays the same through these
 * moves, while the identifier is new for each call. Queue, table and flags change inside
 * lockQueue_; scripts and delegate answers run after it is left.
 */
#include "ads/web/ORVSDKCoreController.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVNotificationCenter.h"
#include "ads/foundation/ORVTiming.h"
#include "ads/web/ORVMRAIDInterceptor.h"
#include "ads/web/ORVSDKVersion.h"
#include "ads/web/internal/SDKCoreRequestTimeLimit.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/web/UIWebView.h"

namespace {

// A value of another type reads the same as a missing one, so callers need only one test.
std::shared_ptr<NSString> stringParameter(const std::shared_ptr<NSDictionary>& parameters, const char* key) {
  return parameters ? std::dynamic_pointer_cast<NSString>(parameters->objectForKey(key)) : nullptr;
}

// An empty text still counts as present here; only storeNonEmptyDefault turns it away.
std::optional<std::string> textParameter(const std::shared_ptr<NSDictionary>& parameters, const char* key) {
  auto value = stringParameter(parameters, key);
  return value ? std::optional<std::string>(value->str()) : std::nullopt;
}

// The intervals an "active_view_sampling_intervals" text holds: an array of
// numbers, or nothing.
std::shared_ptr<NSArray> samplingIntervalsFromText(const std::shared_ptr<NSString>& text) {
  if (!text) return nullptr;
  auto decoded = std::dynamic_pointer_cast<NSArray>(NSJSONSerialization::JSONObjectWithData(*NSData::dataWithString(text->str())));
  if (!decoded) return nullptr;
  for (const auto& element : *decoded) {
    // One element that is not a number rejects the whole list: [100, "a"] gives nothing, not
    // [100]. An empty array passes.
    if (!std::dynamic_pointer_cast<NSNumber>(element)) return nullptr;
  }
  return decoded;
}

// Whole decimal text as a number that fits the cache size; nothing otherwise.
std::optional<unsigned long long> cacheSizeFromText(const std::string& text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "12px" and an empty text give nothing. from_chars also
  // reads "inf" and "nan", which isfinite stops. The upper bound is 2 to the 64th, the first value
  // that does not fit; converting it or more would be undefined. A fraction is cut off: "2.9"
  // gives 2, and "1e3" gives 1000.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0 ||
      value >= 18446744073709551616.0) {
    return std::nullopt;
  }
  return static_cast<unsigned long long>(value);
}

// A missing or empty value leaves the one stored earlier in place.
void storeNonEmptyDefault(const std::shared_ptr<NSDictionary>& parameters, const char* key) {
  auto value = stringParameter(parameters, key);
  if (value && !value->str().empty()) NSUserDefaults::standardUserDefaults()->setObjectForKey(value, key);
}

// The page starts loading while the person still looks at the application's
// first screen, rather than when the first ad is asked for: a web process's
// start and the page's first load take about as long as the ad's own page.
// Registered before the host's entry function, as the launch handler is.
[[maybe_unused]] const bool loadsSharedPageOnceWebProcessesStart = [] {
  UIWebView::performOnceWebProcessesStarted([] { ORVSDKCoreController::sharedInstance()->loadActivePageAhead(); });
  return true;
}();

}  // namespace

std::shared_ptr<ORVSDKCoreController> ORVSDKCoreController::sharedInstance() {
  // The pointer is allocated and never deleted, so the controller is not torn down at exit while
  // callbacks may still reach it.
  static const auto* shared = new std::shared_ptr<ORVSDKCoreController>(init());
  return *shared;
}

// Registration hands out a shared pointer to the controller, which exists only once make_shared
// has returned, so it cannot be done in the constructor.
std::shared_ptr<ORVSDKCoreController> ORVSDKCoreController::init() {
  auto controller = std::make_shared<ORVSDKCoreController>();
  controller->registerForSDKCoreNotifications();
  return controller;
}

// The page object made here stays for the controller's whole life. A refresh reloads it in place,
// which is why registering for its messages once is enough.
ORVSDKCoreController::ORVSDKCoreController()
    : lockQueue_(dispatch_queue_create("com.orvane.orvmob.sdk-core-controller", DISPATCH_QUEUE_SERIAL)),
      activeSDKCoreWebView_(ORVSDKCoreWebView::init()) {}

ORVSDKCoreController::~ORVSDKCoreController() {
  // Both removals go by the raw address, since no shared pointer to the controller can be had any
  // more during destruction.
  ORVNotificationCenter::defaultCenter()->removeObserver(static_cast<const NSObject*>(this));
  activeSDKCoreWebView_->removeObserver(this);
}

void ORVSDKCoreController::registerForSDKCoreNotifications() {
  auto center = ORVNotificationCenter::defaultCenter();
  auto self = this->self<ORVSDKCoreController>();
  // Only the active page is heard: the per-ad pages speak to their slots.
  const NSObject* page = activeSDKCoreWebView_->webView().get();
  center->addObserver(self, &ORVSDKCoreController::loadAdURL, "loadAdURL", page);
  center->addObserver(self, &ORVSDKCoreController::didMakeInvalidRequest, "invalidRequest", page);
  center->addObserver(self, &ORVSDKCoreController::loadSDKConstants, "loadSdkConstants", page);
  // This notification is sent for the ORVSDKCoreWebView object itself, not for the web view inside
  // it, hence the other sender.
  center->addObserver(self, &ORVSDKCoreController::SDKCoreWebViewWebContentProcessDidTerminate,
                      kORVSDKCoreWebViewWebContentProcessDidTerminateNotification, activeSDKCoreWebView_.get());
}

// --- requests ---

void ORVSDKCoreController::loadActivePageAhead() {
  // No delegate is queued here. Observing still matters, because the end of the load is where the
  // page is asked for its constants.
  refreshActiveWebViewSDKCore();
  observeSDKCoreWebViewForSDKCoreLoadRequestCompleted();
}

void ORVSDKCoreController::buildAdURL(const std::shared_ptr<ORVSDKCoreControllerDelegate>& delegate) {
  if (!delegate) return;
  // The order counts: the page is refreshed first, then the request is queued, and only then is
  // the page observed. A loaded page answers the observation at once and empties the queue, so a
  // request added after that would be left behind.
  refreshActiveWebViewSDKCore();
  std::uint64_t ticket = 0;
  dispatch_sync(lockQueue_, [&] {
    ticket = nextTicket_++;
    pendingActiveWebViewLoadDelegates_.push_back({delegate, ticket});
  });
  observeSDKCoreWebViewForSDKCoreLoadRequestCompleted();
}

// Takes the lock itself, so it must not be called from inside it: a dispatch_sync onto the serial
// queue it already runs on would deadlock.
bool ORVSDKCoreController::refreshActiveWebViewSDKCore() {
  bool reloaded = false;
  dispatch_sync(lockQueue_, [&] {
    unsigned long long now = ORVAbsoluteTime::absoluteTimeInMilliseconds();
    long long state = activeSDKCoreWebView_->state();
    // A page from another host than the configured one builds its URLs for
    // a server that may be gone: the configured host serves the next page.
    std::string requested = activeSDKCoreWebView_->requestedPageURL();
    // An empty address means that no page was requested yet, which is not a change of host.
    bool fromAnotherHost = !requested.empty() && requested != ORVSDKCoreWebView::SDKCorePageURL();
    // An age of exactly 3600000 ms still keeps the page; 3600001 ms reloads it.
    if (state != ORVSDKCoreWebViewStateFailed && state != ORVSDKCoreWebViewStateNew && !fromAnotherHost &&
        now - lastWebViewRefreshTimestamp_ <= kPageMaximumAgeMilliseconds) {
      return;
    }
    // Constants belong to one load of the page, so a reload asks for them again.
    SDKConstantsNeedReload_ = true;
    activeSDKCoreWebView_->refreshSDKCore();
    lastWebViewRefreshTimestamp_ = now;
    reloaded = true;
  });
  return reloaded;
}

void ORVSDKCoreController::observeSDKCoreWebViewForSDKCoreLoadRequestCompleted() {
  bool wasObserving = false;
  // Test and set happen in one locked step, so of two simultaneous callers only one registers. The
  // flag is cleared when the load's end is reported.
  dispatch_sync(lockQueue_, [&] {
    wasObserving = observesSDKCoreWebView_;
    observesSDKCoreWebView_ = true;
  });
  // Outside the lock: a loaded page answers at once, and the answer takes it.
  if (!wasObserving) activeSDKCoreWebView_->addObserverForOneTimeNotification(self<ORVSDKCoreController>());
}

void ORVSDKCoreController::didFinishLoadingSDKCoreInSDKCoreWebView(const std::shared_ptr<ORVSDKCoreWebView>&) {
  // Holds the controller until the scripts below have run, since they are evaluated outside the
  // lock and can run other code meanwhile.
  auto keepAlive = self<ORVSDKCoreController>();
  std::vector<std::string> scripts;
  std::vector<std::shared_ptr<ORVSDKCoreControllerDelegate>> failed;
  std::vector<std::uint64_t> timed;
  bool stillWaiting = false;
  dispatch_sync(lockQueue_, [&] {
    const auto& page = activeSDKCoreWebView_;
    // Placed first in the list, so the page is asked for its constants before it builds any URL.
    if (SDKConstantsNeedReload_ && page->state() == ORVSDKCoreWebViewStateLoaded) {
      auto argument = ORVMacros::dictionaryToJSONString(NSDictionary::withStringKeys({{"js", NSStr(ORVSDKVersionString())}}));
      scripts.push_back(stringWithFormat("%@(%@);", "ORMA_getSdkConstants", argument));
    }
    // Cleared before the queue is worked through, so that whoever still has to wait can register
    // again for the next load.
    observesSDKCoreWebView_ = false;
    // The state is read anew for each request. The loop stops when the queue is empty or the page
    // is loading; what remains then stays queued in its order.
    for (long long state = page->state(); !pendingActiveWebViewLoadDelegates_.empty() &&
                                          state != ORVSDKCoreWebViewStateLoading;
         state = page->state()) {
      PendingRequest request = pendingActiveWebViewLoadDelegates_.front();
      pendingActiveWebViewLoadDelegates_.erase(pendingActiveWebViewLoadDelegates_.begin());
      if (state == ORVSDKCoreWebViewStateLoaded) {
        // From now on the page can answer it: its time counts.
        if (!request.timed) {
          request.timed = true;
          timed.push_back(request.ticket);
        }
        if (auto script = asynchronouslyRequestURLForDelegate(request)) scripts.push_back(std::move(*script));
      } else {
        failed.push_back(request.delegate);
      }
    }
    // A load that ended without the page (its failure did not name the
    // page) is started again by the next request: the page counts as older
    // than its maximum age, however young the clock is.
    if (page->state() == ORVSDKCoreWebViewStateLoading) {
      // One millisecond past the maximum age makes the next refresh reload. The unsigned
      // arithmetic holds even if the clock is below an hour: set at 1000, the value wraps round,
      // and at 2000 the difference is 3601001, above 3600000.
      lastWebViewRefreshTimestamp_ = ORVAbsoluteTime::absoluteTimeInMilliseconds() - kPageMaximumAgeMilliseconds - 1;
    } else if (!page->hasSDKCoreLoadedAtLeastOnce()) {
      lastWebViewRefreshTimestamp_ = 0;
    }
    stillWaiting = !pendingActiveWebViewLoadDelegates_.empty();
    // The load they waited for ended without the page: their time counts
    // from now on, as only a later request loads it again.
    for (auto& waiting : pendingActiveWebViewLoadDelegates_) {
      if (waiting.timed) continue;
      waiting.timed = true;
      timed.push_back(waiting.ticket);
    }
  });
  // The limits start before the scripts run, because evaluating a script can take long and that
  // time belongs to the request.
  for (std::uint64_t ticket : timed) startTimeLimit(ticket);
  for (const auto& delegate : failed) scheduleAnswer(delegate, &ORVSDKCoreControllerDelegate::failedJavaScriptFile);
  // Requests remain only if the loop met a loading page, so the next end of its load has to be
  // heard too.
  if (stillWaiting) observeSDKCoreWebViewForSDKCoreLoadRequestCompleted();
  runScriptsInActivePage(scripts);
}

std::optional<std::string> ORVSDKCoreController::asynchronouslyRequestURLForDelegate(const PendingRequest& request) {
  // Numbers are used once, even when the parameters give no JSON. A request sent again to a
  // reloaded page gets a new number, so an answer to the old one no longer matches anything.
  std::string identifier = std::to_string(requestID_);
  requestID_ += 1;
  request.delegate->setRequestID(identifier);
  auto json = adRequestParameterJSONFromParameters(request.delegate->requestParameters());
  if (!json) return std::nullopt;
  // Recorded before the script runs: the page may answer during the call.
  pendingBuildAdURLDelegates_[identifier] = request;
  return stringWithFormat("%@(%@);", "ORMA_buildAdURL", json);
}

std::shared_ptr<NSString> ORVSDKCoreController::adRequestParameterJSONFromParameters(
    const std::shared_ptr<NSDictionary>& parameters) {
  if (!parameters) return nullptr;
  // The caller's dictionary is never changed: copies are made, and they replace the original only
  // if some value had to be converted.
  std::shared_ptr<NSDictionary> written = parameters;
  auto extras = std::dynamic_pointer_cast<NSDictionary>(parameters->objectForKey("extras"));
  if (extras && extras->count() > 0) {
    auto converted = extras->mutableCopy();
    bool replaced = false;
    for (const auto& entry : *extras) {
      id value;
      if (auto url = std::dynamic_pointer_cast<NSURL>(entry.value)) {
        // The JSON check accepts only an array or dictionary at the top, so each value is tested
        // inside a dictionary of one entry. A nested dictionary holding a single URL fails as a
        // whole and is written as its description.
        value = NSStr(url->absoluteString());
      } else if (NSDictionary probe{{entry.key, entry.value}}; !NSJSONSerialization::isValidJSONObject(&probe)) {
        // A null value is written as an empty text.
        value = NSStr(entry.value ? entry.value->description() : std::string());
      } else {
        continue;
      }
      converted->setObjectForKey(value, entry.key);
      replaced = true;
    }
    if (replaced) {
      auto copy = parameters->mutableCopy();
      copy->setObjectForKey(converted, "extras");
      written = copy;
    }
  }
  return ORVMacros::dictionaryToJSONString(written);
}

// --- the page's messages ---

std::shared_ptr<ORVSDKCoreControllerDelegate> ORVSDKCoreController::takeRequestAnsweredBy(
    const NSNotificationPtr& message) {
  auto identifier = textParameter(message ? message->userInfo() : nullptr, "request_id");
  if (!identifier) return nullptr;
  std::shared_ptr<ORVSDKCoreControllerDelegate> delegate;
  dispatch_sync(lockQueue_, [&] {
    auto found = pendingBuildAdURLDelegates_.find(*identifier);
    // The request was answered before or its time ran out, so this answer is dropped.
    if (found == pendingBuildAdURLDelegates_.end()) return;
    delegate = found->second.delegate;
    // Found and removed in one locked step, which lets only one of the page's answer and the time
    // limit reach the delegate.
    pendingBuildAdURLDelegates_.erase(found);
  });
  return delegate;
}

void ORVSDKCoreController::loadAdURL(const NSNotificationPtr& message) {
  if (!textParameter(message ? message->userInfo() : nullptr, "request_id")) return;
  // Only a weak reference is kept, so a client that goes away before the main queue gets here is
  // not called.
  std::weak_ptr<ORVSDKCoreControllerDelegate> delegate = takeRequestAnsweredBy(message);
  // The page may answer while its script is still being evaluated; the queue moves the client's
  // work out of that call.
  dispatch_async(dispatch_get_main_queue(), [delegate, message] {
    if (auto strong = delegate.lock()) strong->loadAdURL(message);
  });
}

void ORVSDKCoreController::didMakeInvalidRequest(const NSNotificationPtr& message) {
  auto parameters = message ? message->userInfo() : nullptr;
  // Logged even when the message names no request, in which case nobody is answered.
  ORVMacros::pubLog(stringWithFormat("Invalid Request: %@", parameters));
  if (!textParameter(parameters, "request_id")) return;
  auto delegate = takeRequestAnsweredBy(message);
  if (delegate) scheduleAnswer(delegate, &ORVSDKCoreControllerDelegate::invalidJavaScriptRequest);
}

void ORVSDKCoreController::loadSDKConstants(const NSNotificationPtr& message) {
  auto constants = message ? message->userInfo() : nullptr;
  // A missing path is passed on as nothing, whereas the stored defaults further down keep their
  // earlier value.
  ORVMRAIDInterceptor::setBannerImplementationPath(textParameter(constants, "mraid_banner_path"));
  ORVMRAIDInterceptor::setInterstitialImplementationPath(textParameter(constants, "mraid_interstitial_path"));
  ORVMRAIDInterceptor::setExpandedBannerImplementationPath(textParameter(constants, "mraid_expanded_banner_path"));
  // Only the exact text "1" disallows. A missing or different value allows again, so newer
  // constants can undo an earlier "1".
  if (textParameter(constants, "mraid_disable_redirect") == "1") {
    ORVMRAIDInterceptor::disallow();
  } else {
    ORVMRAIDInterceptor::allow();
  }
  // Without the key the present intervals stay. With the key but an unusable text they are
  // cleared, since the parser then returns nothing.
  if (constants && constants->objectForKey("active_view_sampling_intervals")) {
    setActiveViewMonitorRefreshIntervals(
        samplingIntervalsFromText(stringParameter(constants, "active_view_sampling_intervals")));
  }
  if (auto size = textParameter(constants, "discardable_storekitcontroller_cache_size")) {
    // A size that cannot be read leaves the cache limit as it was.
    if (auto parsed = cacheSizeFromText(*size)) {
      ORVApplication::sharedApplication()->setDiscardableStoreProductViewControllerAppCacheMaxSize(*parsed);
    }
  }
  storeNonEmptyDefault(constants, "bad_ad_report_path");
  storeNonEmptyDefault(constants, "as_domains");
  storeNonEmptyDefault(constants, "native_ad_support_url");
  // Cleared only when the constants have arrived; until then each finished load asks for them
  // again.
  dispatch_sync(lockQueue_, [&] { SDKConstantsNeedReload_ = false; });
}

// The page whose process ended will answer nothing it was building; the
// requests are not lost with it. They wait, ahead of the later ones and
// within their time limits, for the page loaded anew: a banner that saw its
// own ad's process end asks for its next ad before the page's end is known.
void ORVSDKCoreController::SDKCoreWebViewWebContentProcessDidTerminate(const NSNotificationPtr&) {
  bool waiting = false;
  dispatch_sync(lockQueue_, [&] {
    std::vector<PendingRequest> building;
    for (const auto& [identifier, request] : pendingBuildAdURLDelegates_) building.push_back(request);
    pendingBuildAdURLDelegates_.clear();
    // The table is ordered by identifier as text, where "10" comes before "2". Sorting by ticket
    // restores the order in which the requests were made.
    std::sort(building.begin(), building.end(), [](const auto& a, const auto& b) { return a.ticket < b.ticket; });
    auto& queue = pendingActiveWebViewLoadDelegates_;
    queue.insert(queue.begin(), building.begin(), building.end());
    waiting = !queue.empty();
  });
  // With nobody waiting, the reload is left to the next request. The two calls below take the lock
  // themselves, so they stand outside the block.
  if (!waiting) return;
  refreshActiveWebViewSDKCore();
  observeSDKCoreWebViewForSDKCoreLoadRequestCompleted();
}

// --- per-ad pages and the unload cache ---

std::shared_ptr<ORVSDKCoreWebView> ORVSDKCoreController::nextSDKCoreWebView() {
  // The new page is not recorded here; it enters the unload cache only when its user hands it back
  // through finishedUsingSDKCoreWebView.
  removeFinishedActiveViewWebViews();
  auto page = ORVSDKCoreWebView::init();
  page->refreshSDKCore();
  return page;
}

void ORVSDKCoreController::finishedUsingSDKCoreWebView(const std::shared_ptr<ORVSDKCoreWebView>& page) {
  // A page whose ping has been received needs no keeping. This test also ends the round of calls
  // with removeFinishedActiveViewWebViews, which hands its dropped pages back to this method.
  if (!page || page->webView()->activeViewUnloadPingReceived()) return;
  cacheRunningActiveViewWebView(page);
}

void ORVSDKCoreController::cacheRunningActiveViewWebView(const std::shared_ptr<ORVSDKCoreWebView>& page) {
  if (!page) return;
  dispatch_sync(lockQueue_, [&] { activeViewSDKCoreWebViews_.push_back(page); });
  // Pruning right after adding keeps the cache within its limit. It takes the lock itself, so it
  // must follow the locked block.
  removeFinishedActiveViewWebViews();
}

void ORVSDKCoreController::removeFinishedActiveViewWebViews() {
  std::vector<std::shared_ptr<ORVSDKCoreWebView>> dropped;
  dispatch_sync(lockQueue_, [&] {
    // The latest pages come last: they are counted from the end, and stay
    // in the order they came, so that the next prune counts them the same.
    std::vector<std::shared_ptr<ORVSDKCoreWebView>> kept;
    // With 17 pages and no ping received, the newest 16 are kept and the oldest is dropped. Pages
    // already pinged do not count towards the 16.
    for (auto page = activeViewSDKCoreWebViews_.rbegin(); page != activeViewSDKCoreWebViews_.rend(); ++page) {
      if (!(*page)->webView()->activeViewUnloadPingReceived() && kept.size() < kActiveViewUnloadCacheLimit) {
        kept.push_back(*page);
      } else {
        dropped.push_back(*page);
      }
    }
    std::reverse(kept.begin(), kept.end());
    activeViewSDKCoreWebViews_ = std::move(kept);
  });
  for (const auto& page : dropped) {
    // Must come before the page is handed back: without the mark it would be cached again, pruned
    // again, and so on without end.
    page->webView()->setActiveViewUnloadPingReceived(true);
    finishedUsingSDKCoreWebView(page);
  }
}

// --- the time limit ---

void ORVSDKCoreController::startTimeLimit(std::uint64_t ticket) {
  std::weak_ptr<ORVSDKCoreController> weakSelf = self<ORVSDKCoreController>();
  // The limit is in seconds and dispatch_time wants nanoseconds: 15 s become 15000000000.
  auto delay = static_cast<std::int64_t>(SDKCoreRequestTimeLimitSeconds() * static_cast<double>(NSEC_PER_SEC));
  // The timer is not cancelled when an answer arrives. It carries only the ticket, which is then
  // found nowhere, and nothing happens.
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, delay), dispatch_get_main_queue(), [weakSelf, ticket] {
    if (auto controller = weakSelf.lock()) controller->requestRanOutOfTime(ticket);
  });
}

void ORVSDKCoreController::requestRanOutOfTime(std::uint64_t ticket) {
  std::shared_ptr<ORVSDKCoreControllerDelegate> delegate;
  dispatch_sync(lockQueue_, [&] {
    auto& waiting = pendingActiveWebViewLoadDelegates_;
    // Both places are searched, because a request that was sent can be back in the queue after the
    // web process ended.
    auto queued = std::find_if(waiting.begin(), waiting.end(), [&](const auto& r) { return r.ticket == ticket; });
    if (queued != waiting.end()) {
      delegate = queued->delegate;
      waiting.erase(queued);
    }
    for (auto sent = pendingBuildAdURLDelegates_.begin(); !delegate && sent != pendingBuildAdURLDelegates_.end(); ++sent) {
      if (sent->second.ticket != ticket) continue;
      delegate = sent->second.delegate;
      pendingBuildAdURLDelegates_.erase(sent);
      // Erasing made the iterator invalid, so the loop has to end before it is advanced.
      break;
    }
  });
  if (delegate) scheduleAnswer(delegate, &ORVSDKCoreControllerDelegate::failedJavaScriptFile);
}

// --- helpers ---

void ORVSDKCoreController::runScriptsInActivePage(const std::vector<std::string>& scripts) {
  if (scripts.empty()) return;
  auto webView = activeSDKCoreWebView_->webView();
  // The block uses the local variables by reference, so it must have finished before this method
  // returns.
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    for (const auto& script : scripts) webView->stringByEvaluatingJavaScriptFromString(script);
  });
}

void ORVSDKCoreController::scheduleAnswer(const std::shared_ptr<ORVSDKCoreControllerDelegate>& delegate, Answer answer) {
  // Held weakly, so a pending answer does not prolong the client's life. As it runs in a later
  // turn of the main queue, a client may ask for its next ad from within its answer.
  std::weak_ptr<ORVSDKCoreControllerDelegate> weak = delegate;
  dispatch_async(dispatch_get_main_queue(), [weak, answer] {
    if (auto strong = weak.lock()) (strong.get()->*answer)();
  });
}

// --- properties ---

std::shared_ptr<NSArray> ORVSDKCoreController::activeViewMonitorRefreshIntervals() const {
  std::shared_ptr<NSArray> intervals;
  // Only the pointer is copied under the lock; the array behind it is the setter's own copy, which
  // later changes by the setter's caller do not reach.
  dispatch_sync(lockQueue_, [&] { intervals = activeViewMonitorRefreshIntervals_; });
  return intervals;
}

void ORVSDKCoreController::setActiveViewMonitorRefreshIntervals(const std::shared_ptr<NSArray>& intervals) {
  auto copy = intervals ? intervals->copy() : nullptr;
  dispatch_sync(lockQueue_, [&] { activeViewMonitorRefreshIntervals_ = copy; });
}

// A snapshot in queue order, read without the lock, so it suits only callers who know that no
// request is moving meanwhile.
std::vector<std::shared_ptr<ORVSDKCoreControllerDelegate>> ORVSDKCoreController::pendingActiveWebViewLoadDelegates() const {
  std::vector<std::shared_ptr<ORVSDKCoreControllerDelegate>> delegates;
  for (const auto& request : pendingActiveWebViewLoadDelegates_) delegates.push_back(request.delegate);
  return delegates;
}

// Likewise a snapshot without the lock, keyed by the identifiers sent to the page.
std::map<std::string, std::shared_ptr<ORVSDKCoreControllerDelegate>> ORVSDKCoreController::pendingBuildAdURLDelegates()
    const {
  std::map<std::string, std::shared_ptr<ORVSDKCoreControllerDelegate>> delegates;
  for (const auto& [identifier, request] : pendingBuildAdURLDelegates_) delegates[identifier] = request.delegate;
  return delegates;
}
