/*
 * Splits the network's credentials, on construction, into a copy for the adapter and a flag that
 * decides whether the user's location may be read. Later questions from the adapter are answered
 * from the network's record or from the delegate, with null, false, 0 or an empty optional when
 * the source is absent. Events run the other way: the banner and interstitial subclasses turn them
 * into calls of the manager and the delegate. Both of those are held weakly, so they are locked
 * for each use and skipped once gone.
 */
#include "ads/mediation/ORVMAdNetworkConnector.h"

#include "ads/foundation/ORVMacros.h"
#include "ads/mediation/ORVMAdManager.h"
#include "ads/mediation/ORVMAdNetworkAdapter.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSString.h"

namespace {

constexpr const char kShareLocationKey[] = "gwhirl_share_location";

}  // namespace

ORVMAdNetworkConnector::ORVMAdNetworkConnector(const std::shared_ptr<ORVMConfig>& config,
                                               const std::shared_ptr<ORVMAdNetworkConfig>& networkConfig)
    : mediationConfig_(config), networkConfig_(networkConfig) {
  // Runs in the body, not in the initializer list, because it also writes shareLocation_. That
  // field is declared after strippedCredentials_, so its default of false would be applied later
  // and wipe out the extracted flag.
  strippedCredentials_ =
      stripCredentialsAndExtractShareLocationInto(networkConfig ? networkConfig->credentials() : nullptr,
                                                  &shareLocation_);
}

ORVMAdNetworkConnector::~ORVMAdNetworkConnector() {
  // The manager and the delegate are let go before the adapter is told to stop, so nothing it
  // calls back at this point can reach them.
  adManager_.reset();
  orvmDelegate_.reset();
  if (adapter_) adapter_->stopBeingDelegate();
}

void ORVMAdNetworkConnector::createAdapter() {
  adapter_ = ORVMAdNetworkAdapter::adapterOfClass(networkConfig_ ? networkConfig_->adapterClass() : nullptr);
  // The adapter is stored before it is initialised, so isOwnAdapter() already recognises it if it
  // reports from within this call.
  if (adapter_) adapter_->initWithORVMAdNetworkConnector(self<ORVMAdNetworkConnector>());
}

// Works on a mutable copy, so the network's own credentials keep the key. For example,
// {"gwhirl_share_location": "1", "class_name": "Foo"} gives {"class_name": "Foo"} and a true flag;
// the string "true" would give the same copy and a false flag. Null credentials give null and
// false.
std::shared_ptr<NSDictionary> ORVMAdNetworkConnector::stripCredentialsAndExtractShareLocationInto(
    const std::shared_ptr<NSDictionary>& credentials, bool* shareLocation) {
  if (shareLocation) *shareLocation = false;
  if (!credentials) return nullptr;
  auto stripped = credentials->mutableCopy();
  if (auto value = as<NSString>(credentials->objectForKey(kShareLocationKey)); value && shareLocation) {
    *shareLocation = value->str() == "1";
  }
  // Removed whatever its value was, and also when the caller passed no flag pointer, so the
  // adapter does not see the key.
  stripped->removeObjectForKey(kShareLocationKey);
  return stripped->copy();
}

void ORVMAdNetworkConnector::getAdFromAdapterWithType(const std::shared_ptr<ORVMAdType>& adType) {
  if (!adType || !adapter_) return;
  // The kind is tested before the size: an interstitial type carries an invalid size and would
  // otherwise never be requested.
  if (adType->isInterstitial()) {
    adapter_->getInterstitial();
  } else if (adType->sizeIsValid()) {
    adapter_->getBannerWithSize(adType->adSize());
  }
  // A banner of an invalid size is left to the waterfall's time-out.
}

void ORVMAdNetworkConnector::askAdapterToStopBeingDelegate() {
  if (adapter_) adapter_->stopBeingDelegate();
}

// Without an adapter the answer is false, so no animation is approved on behalf of a network that
// has none.
bool ORVMAdNetworkConnector::askAdapterIsBannerAnimationOK(long long animationType) {
  return adapter_ && adapter_->isBannerAnimationOK(animationType);
}

std::optional<std::string> ORVMAdNetworkConnector::publisherId() const {
  return networkConfig_ ? networkConfig_->publisherID() : std::nullopt;
}

bool ORVMAdNetworkConnector::testMode() const {
  auto delegate = orvmDelegate();
  return delegate && delegate->orvmTestMode();
}

// Works in two steps: the adapter class names the extras class it understands, then the delegate
// is asked for the extras under that name. A class without the selector is logged, while a missing
// name or delegate gives null quietly.
id ORVMAdNetworkConnector::networkExtras() const {
  const NSClass* adapterClass = networkConfig_ ? networkConfig_->adapterClass() : nullptr;
  if (!adapterClass || !adapterClass->respondsToClassSelector("networkExtrasClass")) {
    ORVMacros::pubLog(
        stringWithFormat("Adapter class %@ does not response to SEL: %@. Unable to retrieve network extras.",
                         NSStringFromClass(adapterClass), "networkExtrasClass"));
    return nullptr;
  }
  auto extrasClassName = as<NSString>(adapterClass->performClassSelector("networkExtrasClass"));
  auto delegate = orvmDelegate();
  if (!extrasClassName || !delegate) return nullptr;
  return delegate->networkExtrasFor(extrasClassName->str());
}

std::shared_ptr<UIViewController> ORVMAdNetworkConnector::viewControllerForPresentingModalView() const {
  auto delegate = orvmDelegate();
  return delegate ? delegate->viewControllerForPresentingModalView() : nullptr;
}

std::shared_ptr<NSNumber> ORVMAdNetworkConnector::childDirectedTreatment() const {
  auto delegate = orvmDelegate();
  return delegate ? delegate->childDirectedTreatment() : nullptr;
}

// The answer is 0 when the delegate is gone, the same value a live delegate could give.
long long ORVMAdNetworkConnector::userGender() const {
  auto delegate = orvmDelegate();
  return delegate ? delegate->userGender() : 0;
}

std::shared_ptr<NSDate> ORVMAdNetworkConnector::userBirthday() const {
  auto delegate = orvmDelegate();
  return delegate ? delegate->userBirthday() : nullptr;
}

// The single gate for location data: the coordinate, accuracy and description getters all come
// through here. When the network's flag is off, the delegate is not even asked.
std::shared_ptr<ORVLocation> ORVMAdNetworkConnector::sharedLocation() const {
  if (!shareLocation_) return nullptr;
  auto delegate = orvmDelegate();
  return delegate ? delegate->userLocation() : nullptr;
}

// Stricter than sharedLocation(): a location that is shared but not precise counts as none here,
// which also makes the three numeric getters answer 0.
bool ORVMAdNetworkConnector::userHasLocation() const {
  auto location = sharedLocation();
  return location && location->isPreciseLocation();
}

// A latitude of 0 is also a real place on the equator, so a caller needs userHasLocation() to tell
// it from no location.
double ORVMAdNetworkConnector::userLatitude() const {
  return userHasLocation() ? sharedLocation()->latitude() : 0;
}

double ORVMAdNetworkConnector::userLongitude() const {
  return userHasLocation() ? sharedLocation()->longitude() : 0;
}

double ORVMAdNetworkConnector::userLocationAccuracyInMeters() const {
  return userHasLocation() ? sharedLocation()->accuracy() : 0;
}

// Needs no precise location, so this can return text while userHasLocation() is false.
std::optional<std::string> ORVMAdNetworkConnector::userLocationDescription() const {
  auto location = sharedLocation();
  if (!location) return std::nullopt;
  return location->locationDescription();
}

std::shared_ptr<NSArray> ORVMAdNetworkConnector::userKeywords() const {
  auto delegate = orvmDelegate();
  return delegate ? delegate->userKeywords() : nullptr;
}

// --- banner events ---

void ORVMAdNetworkConnectorBanner::noteNetworkAnswer() {
  // The old value must be copied before it is set. On the first answer didNetworkReturn_ is false,
  // so the refresh flag becomes false; on the second it is true, so the flag becomes true.
  setDidNetworkRefresh(didNetworkReturn_);
  didNetworkReturn_ = true;
}

// The click carries the refresh flag of the latest answer, so it is counted with the ad that
// answer brought.
void ORVMAdNetworkConnectorBanner::reportClick() {
  if (auto manager = adManager()) {
    manager->reportClickFromConnectorIsRefresh(self<ORVMAdNetworkConnector>(), didNetworkRefresh());
  }
}

void ORVMAdNetworkConnectorBanner::adapterDidReceiveAdView(ORVMAdNetworkAdapterProtocol* adapter,
                                                           const std::shared_ptr<UIView>& view) {
  if (!isOwnAdapter(adapter)) return;
  // Must come before the manager is called, since the impression below reads the flag that this
  // sets.
  noteNetworkAnswer();
  // This handle keeps the connector alive through both calls, even if the manager drops it during
  // the first.
  auto self = this->self<ORVMAdNetworkConnector>();
  if (auto manager = adManager()) manager->adRequestReturnsFromConnectorWithView(self, view);
  // The manager is locked again because the call above may have led to its release. A banner's
  // impression is reported on arrival, not on a later presentation.
  if (auto manager = adManager()) manager->reportImpressionFromConnectorIsRefresh(self, didNetworkRefresh());
}

void ORVMAdNetworkConnectorBanner::adapterDidFailAd(ORVMAdNetworkAdapterProtocol* adapter,
                                                    const std::shared_ptr<NSError>& error) {
  if (!isOwnAdapter(adapter)) return;
  // A failure counts as an answer too: if the network fails first and then delivers an ad, that ad
  // is reported as a refresh.
  noteNetworkAnswer();
  if (auto manager = adManager()) manager->adRequestFailedFromConnectorWithError(self<ORVMAdNetworkConnector>(), error);
}

void ORVMAdNetworkConnectorBanner::adapterClickDidOccurInBanner(ORVMAdNetworkAdapterProtocol* adapter,
                                                                const std::shared_ptr<UIView>&) {
  if (isOwnAdapter(adapter)) reportClick();
}

// Opening a modal is reported as a click as well, after the delegate has heard of it; the two
// dismiss events below only inform the delegate.
void ORVMAdNetworkConnectorBanner::adapterWillPresentFullScreenModal(ORVMAdNetworkAdapterProtocol*) {
  if (auto delegate = orvmDelegate()) delegate->orvmWillPresentFullScreenModal();
  reportClick();
}

void ORVMAdNetworkConnectorBanner::adapterWillDismissFullScreenModal(ORVMAdNetworkAdapterProtocol*) {
  if (auto delegate = orvmDelegate()) delegate->orvmWillDismissFullScreenModal();
}

void ORVMAdNetworkConnectorBanner::adapterDidDismissFullScreenModal(ORVMAdNetworkAdapterProtocol*) {
  if (auto delegate = orvmDelegate()) delegate->orvmDidDismissFullScreenModal();
}

void ORVMAdNetworkConnectorBanner::adapterWillLeaveApplication(ORVMAdNetworkAdapterProtocol*) {
  if (auto delegate = orvmDelegate()) delegate->orvmWillLeaveApplication();
  // Leaving the application from a banner is also taken as a click.
  reportClick();
}

// --- interstitial events ---

void ORVMAdNetworkConnectorInterstitial::adapterDidReceiveInterstitial(ORVMAdNetworkAdapterProtocol* adapter,
                                                                       const id& interstitial) {
  if (!isOwnAdapter(adapter)) return;
  // No impression is reported yet: an interstitial may be loaded well before it is shown, so that
  // waits for adapterWillPresentInterstitial().
  if (auto manager = adManager()) {
    manager->adRequestReturnsFromConnectorWithInterstitial(self<ORVMAdNetworkConnector>(), interstitial);
  }
}

void ORVMAdNetworkConnectorInterstitial::adapterDidFailInterstitial(ORVMAdNetworkAdapterProtocol* adapter,
                                                                    const std::shared_ptr<NSError>& error) {
  if (!isOwnAdapter(adapter)) return;
  if (auto manager = adManager()) manager->adRequestFailedFromConnectorWithError(self<ORVMAdNetworkConnector>(), error);
}

void ORVMAdNetworkConnectorInterstitial::adapterWillPresentInterstitial(ORVMAdNetworkAdapterProtocol*) {
  if (auto delegate = orvmDelegate()) delegate->orvmWillPresentInterstitial();
  // The refresh argument is fixed at false, since this class does not track repeated answers as
  // the banner class does.
  if (auto manager = adManager()) manager->reportImpressionFromConnectorIsRefresh(self<ORVMAdNetworkConnector>(), false);
}

void ORVMAdNetworkConnectorInterstitial::adapterWillDismissInterstitial(ORVMAdNetworkAdapterProtocol*) {
  calledWillDismissInterstitial_ = true;
  if (auto delegate = orvmDelegate()) delegate->orvmWillDismissInterstitial();
}

void ORVMAdNetworkConnectorInterstitial::adapterDidDismissInterstitial(ORVMAdNetworkAdapterProtocol* adapter) {
  // Some adapters may report only the end of the dismissal. The missing first half is then
  // supplied, so the delegate hears "will" before "did". The flag is not cleared afterwards, so
  // this happens at most once per connector.
  if (!calledWillDismissInterstitial_) adapterWillDismissInterstitial(adapter);
  if (auto delegate = orvmDelegate()) delegate->orvmDidDismissInterstitial();
}

// Unlike the banner version, this reports no click to the manager.
void ORVMAdNetworkConnectorInterstitial::adapterWillLeaveApplication(ORVMAdNetworkAdapterProtocol*) {
  if (auto delegate = orvmDelegate()) delegate->orvmWillLeaveApplication();
}
