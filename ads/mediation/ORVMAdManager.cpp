/*
 * Runs a mediation waterfall: it queues a config's networks, asks them one at a time through a
 * connector, and moves on after a failure or timeout until one delivers or the queue is empty.
 * requestingConnector_ is the network being asked and receivedConnector_ the one that last
 * delivered; answers from other connectors are dropped. The delegate hears the outcome and also
 * keeps the adapter timings, which are drained into the impression and no-fill pings. Requests are
 * made on the main thread, where the timeout timer is also scheduled.
 */
#include "ads/mediation/ORVMAdManager.h"

#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVClickTrackerCollection.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVServerHosts.h"
#include "ads/foundation/ORVSession.h"
#include "ads/mediation/ORVMAdNetworkAdapter.h"
#include "ads/mediation/ORVMUtilities.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/PerformRequests.h"

namespace {

// The ad event host that receives the built-in ping templates.

void sendPing(const NSURLPtr& url) { ORVClickTrackerCollection::sharedInstance()->trackURL(url); }

// One pinger serves every manager in the process, so replacing it through setURLPinger affects
// them all.
ORVMAdManager::URLPinger& urlPinger() {
  static ORVMAdManager::URLPinger pinger = sendPing;
  return pinger;
}

constexpr const char* kRequestNextAdNetworkSelector = "requestNextAdNetwork";

// Both parts are compared because an error code has a meaning only within its domain; another
// domain may use the same number.
bool isNoFill(const std::shared_ptr<NSError>& error) {
  return error && error->domain() == ORVRequestErrorDomain && error->code() == kORVErrorNoFill;
}

}  // namespace

ORVMAdManager::~ORVMAdManager() {
  invalidateTimeoutTimer();
  // Connectors are shared objects and may outlive the manager, so both are cut off from it and
  // from the delegate.
  for (const auto& connector : {requestingConnector_, receivedConnector_}) {
    if (!connector) continue;
    connector->setOrvmDelegate({});
    connector->setAdManager({});
  }
}

void ORVMAdManager::setDelegate(const std::weak_ptr<ORVMDelegate>& delegate) {
  if (requestingConnector_) requestingConnector_->setOrvmDelegate(delegate);
  if (receivedConnector_) receivedConnector_->setOrvmDelegate(delegate);
  delegate_ = delegate;
}

void ORVMAdManager::mediateForAdTypeConfig(const std::shared_ptr<ORVMAdType>& adType,
                                           const std::shared_ptr<ORVMConfig>& config) {
  adType_ = adType;
  config_ = config;
  // The network being asked goes on; the new type and record apply to the
  // networks after it.
  if (requestInProgress_) return;
  // Reached only when no network is being asked. With a null config the queue stays empty, and
  // makeAdRequest goes straight to the failure callback.
  adNetworkConfigQueue_.clear();
  if (config) adNetworkConfigQueue_.assign(config->adNetworkConfigs()->begin(), config->adNetworkConfigs()->end());
  // Clears the records of an earlier waterfall so that they are not reported with this one.
  if (auto delegate = this->delegate()) delegate->resetTimingAdapters();
  makeAdRequest();
}

// Returns the next network with a usable adapter class, its timing started and left open. Skipped
// entries are timed too and closed at once with code 4. The other codes used in this class are 0
// for an ad, 1 for no fill, 2 for another error and 3 for a timeout, so an unusable entry followed
// by one that delivers records 4, then 0.
std::shared_ptr<ORVMAdNetworkConfig> ORVMAdManager::dequeueAdNetworkConfig() {
  while (!adNetworkConfigQueue_.empty()) {
    auto network = as<ORVMAdNetworkConfig>(adNetworkConfigQueue_.front());
    adNetworkConfigQueue_.pop_front();
    auto delegate = this->delegate();
    if (delegate) delegate->startTimingAdapter();
    if (network && ORVMAdNetworkAdapter::classIsAdapterClass(network->adapterClass())) return network;
    if (delegate) delegate->endTimingAdapterWithExitCode(4);
  }
  return nullptr;
}

void ORVMAdManager::makeAdRequest() {
  if (!NSThread::isMainThread()) {
    // Held weakly so that a pending hop to the main thread does not keep a released manager alive.
    std::weak_ptr<ORVMAdManager> weakSelf = self<ORVMAdManager>();
    performOnMainThread(
        [weakSelf] {
          if (auto manager = weakSelf.lock()) manager->makeAdRequest();
        },
        false);
    return;
  }
  auto network = dequeueAdNetworkConfig();
  if (!network) {
    invalidateTimeoutTimer();
    // The ping goes first: a delegate that starts a new mediation from the failure callback would
    // replace config_ and reset the timings this ping reports.
    reportNoFill();
    notifyDelegateOfFailureToReceiveWithError(ORVRequestError::errorWithCode(kORVErrorMediationNoFill));
    return;
  }
  requestInProgress_ = true;
  std::shared_ptr<ORVMAdNetworkConnector> connector;
  // Without an ad type the network is asked as a banner.
  if (adType_ && adType_->isInterstitial()) {
    connector = ORVMAdNetworkConnector::initWithConfigNetworkConfig<ORVMAdNetworkConnectorInterstitial>(config_, network);
  } else {
    connector = ORVMAdNetworkConnector::initWithConfigNetworkConfig<ORVMAdNetworkConnectorBanner>(config_, network);
  }
  connector->setOrvmDelegate(delegate_);
  connector->setAdManager(self<ORVMAdManager>());
  requestingConnector_ = connector;

  invalidateTimeoutTimer();
  std::weak_ptr<ORVMAdManager> weakSelf = self<ORVMAdManager>();
  // The connector travels as the timer's userInfo, so the handler acts on the network the timer
  // was set for. The manager is captured weakly, and a fire after its release does nothing.
  auto timer = NSTimer::timerWithTimeInterval(
      config_->adNetworkTimeout(), nullptr,
      [weakSelf](NSTimer* timer) {
        auto manager = weakSelf.lock();
        auto timedOut = as<ORVMAdNetworkConnector>(timer->userInfo());
        if (manager && timedOut) manager->adNetworkTimeoutHandler(timedOut);
      },
      connector, false);
  NSRunLoop::mainRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
  adNetworkTimeoutTimer_ = timer;

  // Must come last, since an adapter may answer inside this call. By then requestingConnector_ has
  // to be set, or the answer would be dropped as a stranger's, and the timer has to be stored, or
  // the answer could not stop it.
  connector->getAdFromAdapterWithType(adType_);
}

// Closes the timing before the next network opens its own. The late adapter is told to stop
// reporting, and its connector is detached unless it is also the one that last delivered. The next
// network can be asked directly because this runs from the timer, not inside an adapter's request
// call.
void ORVMAdManager::adNetworkTimeoutHandler(const std::shared_ptr<ORVMAdNetworkConnector>& connector) {
  if (auto delegate = this->delegate()) delegate->endTimingAdapterWithExitCode(3);
  resetRequestingState();
  connector->askAdapterToStopBeingDelegate();
  if (connector != receivedConnector_) detach(connector);
  requestingConnector_ = nullptr;
  requestNextAdNetwork();
}

void ORVMAdManager::resetRequestingState() {
  invalidateTimeoutTimer();
  requestInProgress_ = false;
}

void ORVMAdManager::invalidateTimeoutTimer() {
  if (auto timer = adNetworkTimeoutTimer_.lock()) timer->invalidate();
  adNetworkTimeoutTimer_.reset();
}

// Accepts the network being asked and also the one that last delivered, which may refresh on its
// own. Asking has a side effect: the timeout is stopped and the in-progress flag cleared before
// the connector is compared.
bool ORVMAdManager::shouldProcessResponseFromConnector(const std::shared_ptr<ORVMAdNetworkConnector>& connector) {
  resetRequestingState();
  return connector && (connector == requestingConnector_ || connector == receivedConnector_);
}

void ORVMAdManager::detach(const std::shared_ptr<ORVMAdNetworkConnector>& connector) {
  if (!connector) return;
  connector->setAdManager({});
  connector->setOrvmDelegate({});
}

// The old connector is detached so that its later events reach neither manager nor delegate.
// Callers must pass a different connector from the current one, or the connector they install
// would itself be detached.
void ORVMAdManager::replaceReceivedConnector(const std::shared_ptr<ORVMAdNetworkConnector>& connector) {
  detach(receivedConnector_);
  receivedConnector_ = connector;
}

void ORVMAdManager::adRequestReturnsFromConnectorWithView(const std::shared_ptr<ORVMAdNetworkConnector>& connector,
                                                          const std::shared_ptr<UIView>& view) {
  if (!shouldProcessResponseFromConnector(connector)) return;
  if (auto delegate = this->delegate()) delegate->endTimingAdapterWithExitCode(0);
  // A connector that already delivered is refreshing and stays attached. requestingConnector_ is
  // not cleared for banners, so after a first delivery both fields name the same connector.
  if (connector != receivedConnector_) replaceReceivedConnector(connector);
  if (auto delegate = this->delegate()) delegate->orvmDidReceiveAd(view);
}

void ORVMAdManager::adRequestReturnsFromConnectorWithInterstitial(
    const std::shared_ptr<ORVMAdNetworkConnector>& connector, const id& interstitial) {
  if (!shouldProcessResponseFromConnector(connector)) return;
  // The timing is closed only for a connector's first delivery; a repeated one just notifies the
  // delegate again.
  if (connector != receivedConnector_) {
    if (auto delegate = this->delegate()) delegate->endTimingAdapterWithExitCode(0);
    replaceReceivedConnector(connector);
  }
  if (auto delegate = this->delegate()) delegate->orvmDidReceiveInterstitial(interstitial);
  requestingConnector_ = nullptr;
}

void ORVMAdManager::adRequestFailedFromConnectorWithError(const std::shared_ptr<ORVMAdNetworkConnector>& connector,
                                                          const std::shared_ptr<NSError>& error) {
  if (!shouldProcessResponseFromConnector(connector)) return;
  bool refreshFailed = connector->didNetworkRefresh();
  // Both fields may name the same connector after a banner was delivered; the comparison keeps
  // that one attached while a failed candidate is cut off.
  if (requestingConnector_ != receivedConnector_) detach(requestingConnector_);
  requestingConnector_ = nullptr;
  if (refreshFailed && !(adType_ && adType_->isInterstitial())) {
    // The network on show failed its own refresh: it stays in charge.
    auto refreshError = ORVRequestError::errorWithCode(kORVErrorServerError,
                                                       error ? error->localizedDescription() : std::string());
    if (auto delegate = this->delegate()) delegate->orvmBannerAdRefreshFailedWithError(refreshError);
    return;
  }
  // Closes the failed network's timing now, before the next dequeue starts another.
  updateAdapterTimingsForError(error);
  requestNextAdNetworkOnceThisCallHasReturned();
}

void ORVMAdManager::requestNextAdNetworkOnceThisCallHasReturned() {
  // An adapter may fail inside its own request call: asking the next
  // network there would nest every failing network's call in the last one's,
  // and a long list of them would outgrow the stack. Until the next network
  // is asked the waterfall counts as under way, as it would had it been
  // asked at once.
  requestInProgress_ = true;
  auto self = this->self<ORVMAdManager>();
  // The block holds the manager strongly, so it lives until the delayed call runs or is dropped.
  // cancelPendingActions drops it by its target, which is why the manager is passed as one.
  performAfterDelay(self, kRequestNextAdNetworkSelector, 0, [self] {
    self->requestInProgress_ = false;
    self->requestNextAdNetwork();
  });
}

void ORVMAdManager::updateAdapterTimingsForError(const std::shared_ptr<NSError>& error) {
  if (auto delegate = this->delegate()) delegate->endTimingAdapterWithExitCode(isNoFill(error) ? 1 : 2);
}

void ORVMAdManager::notifyDelegateOfFailureToReceiveWithError(const std::shared_ptr<NSError>& error) {
  if (auto delegate = this->delegate()) delegate->orvmDidFailToReceiveAdWithError(error);
}

// Reading also resets the delegate's records, so timings sent with one ping are not sent again
// with a later one. Without a delegate both values are empty.
std::pair<std::optional<std::string>, std::optional<std::string>> ORVMAdManager::takeAdapterTimings() {
  auto delegate = this->delegate();
  if (!delegate) return {};
  auto durations = delegate->adapterDurationsParameter();
  auto exitCodes = delegate->adapterExitCodesParameter();
  delegate->resetTimingAdapters();
  return {durations, exitCodes};
}

void ORVMAdManager::reportImpressionFromConnectorIsRefresh(const std::shared_ptr<ORVMAdNetworkConnector>& connector,
                                                           bool isRefresh) {
  // Only the network that last delivered may count an impression; a connector replaced since then
  // is ignored.
  if (!connector || connector != receivedConnector_ || !config_) return;
  auto [durations, exitCodes] = takeAdapterTimings();
  const auto& network = connector->networkConfig();
  // The network's own list wins whenever it is not null, even if it is empty; otherwise the
  // config's list is used.
  auto urls = network->impressionURLs() ? network->impressionURLs() : config_->impressionURLs();
  pingMediationURLs(urls, defaultImpressionURL(), network->networkID(), network->allocationID(), config_->qdata(),
                    config_->appKey(), isRefresh, durations, exitCodes);
}

void ORVMAdManager::reportClickFromConnectorIsRefresh(const std::shared_ptr<ORVMAdNetworkConnector>& connector,
                                                      bool isRefresh) {
  if (!connector || connector != receivedConnector_ || !config_) return;
  // Counts one click per delivered connector: two clicks on the same one send one set of pings,
  // even across its refreshes, and a newly received connector counts again.
  if (lastConnectorNotifiedForAClick_ == receivedConnector_) return;
  lastConnectorNotifiedForAClick_ = receivedConnector_;
  const auto& network = connector->networkConfig();
  pingMediationURLs(config_->clickURLs(), defaultClickURL(), network->networkID(), network->allocationID(),
                    config_->qdata(), config_->appKey(), isRefresh, std::nullopt, std::nullopt);
}

void ORVMAdManager::reportNoFill() {
  if (!config_) return;
  auto [durations, exitCodes] = takeAdapterTimings();
  // No network delivered, so there is no network or allocation ID to report, and the refresh flag
  // is false.
  pingMediationURLs(config_->noFillURLs(), defaultNoFillURL(), std::nullopt, std::nullopt, config_->qdata(),
                    config_->appKey(), false, durations, exitCodes);
}

bool ORVMAdManager::changeAdTypeTo(const std::shared_ptr<ORVMAdType>& adType) {
  // Stored even when the result is false, so networks asked later use the new type. The result is
  // true only if an adapter that already delivered accepts the new size.
  adType_ = adType;
  if (!receivedConnector_ || !receivedConnector_->adapter() || !adType) return false;
  return receivedConnector_->adapter()->changeAdSizeTo(adType->adSize());
}

void ORVMAdManager::presentInterstitialFromRootViewController(const std::shared_ptr<UIViewController>& controller) {
  if (receivedConnector_ && receivedConnector_->adapter()) {
    receivedConnector_->adapter()->presentInterstitialFromRootViewController(controller);
  }
}

void ORVMAdManager::cancelPendingActions() {
  // Drops the delayed step to the next network, which was queued with this manager as its target.
  cancelPreviousPerformRequestsWithTarget(this);
  invalidateTimeoutTimer();
}

void ORVMAdManager::cancel() {
  cancelPendingActions();
  for (const auto& connector : {requestingConnector_, receivedConnector_}) {
    if (!connector) continue;
    // The adapter is told to stop while its connector is still attached; detaching then blocks
    // what might yet arrive through the connector.
    connector->askAdapterToStopBeingDelegate();
    detach(connector);
  }
  // With the flag cleared and the queue empty, a later mediateForAdTypeConfig starts a new
  // waterfall instead of waiting on the cancelled one.
  requestInProgress_ = false;
  adNetworkConfigQueue_.clear();
}

void ORVMAdManager::pingMediationURLs(const std::shared_ptr<NSArray>& urls, const std::string& defaultURL,
                                      const std::optional<std::string>& networkID,
                                      const std::optional<std::string>& allocationID,
                                      const std::optional<std::string>& qData, const std::string& appKey,
                                      bool refresh, const std::optional<std::string>& durations,
                                      const std::optional<std::string>& exitCodes) {
  // The default template stands in only for a null list. An empty list is used as it is and sends
  // nothing.
  auto templates = urls ? urls : NSArray::arrayWithObjects({NSStr(defaultURL)});
  auto application = ORVApplication::sharedApplication();
  for (const auto& entry : *templates) {
    auto urlTemplate = as<NSString>(entry);
    if (!urlTemplate) continue;
    // Built inside the loop, so each template asks for its own sequence number: two URLs for one
    // event use two.
    auto url = ORVMUtilities::mediationURLFrom(urlTemplate->str(), appKey, refresh, allocationID, networkID,
                                               qData.value_or(""), application->currentSession()->sessionIDAsString(),
                                               application->nextSequenceNumberAsString(), exitCodes, durations);
    if (url) urlPinger()(url);
  }
}

// Passing an empty pinger restores the default one, which goes through the click tracker.
void ORVMAdManager::setURLPinger(URLPinger pinger) { urlPinger() = pinger ? std::move(pinger) : sendPing; }

// The only default template with both the network ID and the adt and aec fields, matching
// reportImpressionFromConnectorIsRefresh, which passes the timings along with the network.
std::string ORVMAdManager::defaultImpressionURL() {
  return "http://" + ORVServerHosts::adEventHost() +
         "/imp?ad_loc=@gw_adlocid@&qdata=@gw_qdata@&ad_network_id=@gw_adnetid@&js=@gw_sdkver@"
         "&session_id=@gw_sessid@&seq_num=@gw_seqnum@&nr=@gw_adnetrefresh@&adt=@gw_adt@"
         "&aec=@gw_aec@";
}

// Has no adt or aec field: reportClickFromConnectorIsRefresh passes no timings and leaves them in
// the delegate.
std::string ORVMAdManager::defaultClickURL() {
  return "http://" + ORVServerHosts::adEventHost() +
         "/clk?ad_loc=@gw_adlocid@&qdata=@gw_qdata@&ad_network_id=@gw_adnetid@&js=@gw_sdkver@"
         "&session_id=@gw_sessid@&seq_num=@gw_seqnum@&nr=@gw_adnetrefresh@";
}

// Leaves out the network ID and the nr field, since this ping describes the whole waterfall and
// not one network.
std::string ORVMAdManager::defaultNoFillURL() {
  return "http://" + ORVServerHosts::adEventHost() +
         "/nofill?ad_loc=@gw_adlocid@&qdata=@gw_qdata@&js=@gw_sdkver@&session_id=@gw_sessid@"
         "&seq_num=@gw_seqnum@&aec=@gw_aec@&adt=@gw_adt@";
}
