/*
 * Runs the library's own banner or interstitial as a nested ad inside a mediated one. A get call
 * builds a request from the connector's targeting data, creates the ad, becomes its delegate,
 * copies the click protection and starts the load. The nested ad's events then come back through
 * the delegate methods and are passed to the connector. The connector is fetched afresh for each
 * step, and when it is gone the step does nothing.
 */
#include "ads/slot/ORVMAdapterOrvaneMobileAds.h"

#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/mediation/ORVMAdManager.h"
#include "ads/mediation/ORVMAdNetworkAdapter.h"
#include "ads/mediation/ORVMAdNetworkConnector.h"
#include "ads/mediation/ORVMToORVGlue.h"
#include "ads/web/ORVBannerWebViewDelegate.h"
#include "ads/web/ORVOpener.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSString.h"

ORVM_REGISTER_ADAPTER_CLASS(ORVMAdapterOrvaneMobileAds);

namespace {

// Carries the flags over with the dimensions, so a size whose meaning lies in its flags survives
// the change of type.
ORVAdSize slotAdSize(ORVMAdSize size) { return ORVAdSize{size.size, size.flags}; }

}  // namespace

ORVMAdapterOrvaneMobileAds::~ORVMAdapterOrvaneMobileAds() { stopBeingDelegate(); }

const NSClass* ORVMAdapterOrvaneMobileAds::adapterClass() { return NSClassFromString(kClassName); }

// Finds the slot that is being mediated by going from connector to manager, to the manager's
// delegate, to that glue's slot. A missing link or an object of another class anywhere on the way
// gives null.
std::shared_ptr<ORVSlot> ORVMAdapterOrvaneMobileAds::slotFromConnector(
    const std::shared_ptr<ORVMAdNetworkConnectorProtocol>& connector) {
  auto mediationConnector = std::dynamic_pointer_cast<ORVMAdNetworkConnector>(connector);
  auto manager = mediationConnector ? mediationConnector->adManager() : nullptr;
  auto glue = manager ? std::dynamic_pointer_cast<ORVMToORVGlue>(manager->delegate()) : nullptr;
  return glue ? std::dynamic_pointer_cast<ORVSlot>(glue->slot()) : nullptr;
}

std::shared_ptr<ORVRequest> ORVMAdapterOrvaneMobileAds::request() const {
  auto request = ORVRequest::request();
  auto connector = this->connector();
  // additionalParameters uses the connector without testing it, so this return has to stay ahead
  // of that call.
  if (!connector) return request;
  if (connector->testMode()) {
    request->setTestDevices(NSArray::arrayWithObjects(
        {NSStr("Simulator"), NSStr(ORVDevice::currentDevice()->deviceIdentifier())}));
  }
  // Null means the publisher said nothing, and the request is then left untagged, which differs
  // from tagging it false.
  if (auto childDirected = connector->childDirectedTreatment()) {
    request->tagForChildDirectedTreatment(childDirected->boolValue());
  }
  request->setGender(static_cast<long>(connector->userGender()));
  request->setBirthday(connector->userBirthday());
  // Coordinates win over a description; the text is read when the connector has no coordinates.
  if (connector->userHasLocation()) {
    request->setLocationWithLatitude(connector->userLatitude(), connector->userLongitude(),
                                     connector->userLocationAccuracyInMeters());
  } else if (auto description = connector->userLocationDescription()) {
    request->setLocationWithDescription(*description);
  }
  auto keywords = connector->userKeywords();
  // A copy, so later changes to the request's keywords do not reach the connector's collection.
  request->setKeywords(keywords ? keywords->mutableCopy() : nullptr);

  auto extras = std::make_shared<ORVOrvMobExtras>();
  extras->setAdditionalParameters(additionalParameters());
  request->registerAdNetworkExtras(extras);
  request->setPrivateMediationExtras(privateMediationExtras());
  return request;
}

// In this order, a later entry replacing an earlier one of the same key: the
// publisher's own extras, the credentials' "mad_hac", "gw", the network's
// text extras, and the network's ready-made "ad".
std::shared_ptr<NSDictionary> ORVMAdapterOrvaneMobileAds::additionalParameters() const {
  auto parameters = NSMutableDictionary::dictionary();
  auto connector = this->connector();
  if (auto publisherExtras = as<ORVOrvMobExtras>(connector->networkExtras())) {
    if (const auto& publisherParameters = publisherExtras->additionalParameters()) {
      parameters->addEntriesFromDictionary(*publisherParameters);
    }
  }
  if (auto credentials = connector->credentials()) {
    // Just this one credential is passed on; the others stay out of the request.
    if (auto hac = credentials->objectForKey("mad_hac")) parameters->setObjectForKey(hac, "mad_hac");
  }
  // Replaces a publisher's "gw", but a network text extra of that name still wins: publisher "0"
  // and network "2" end as "2".
  parameters->setObjectForKey(NSStr("1"), "gw");
  auto mediationConnector = std::dynamic_pointer_cast<ORVMAdNetworkConnector>(connector);
  const auto& network = mediationConnector ? mediationConnector->networkConfig() : nullptr;
  // Without a network configuration the result ends here, with the publisher's extras, "mad_hac"
  // and "gw".
  if (!network) return parameters;
  if (auto networkExtras = network->extras()) {
    for (const auto& entry : *networkExtras) {
      // Entries whose key or value is not text are skipped, so a number among the network's extras
      // is not sent.
      if (isKindOf<NSString>(entry.key) && isKindOf<NSString>(entry.value)) {
        parameters->setObjectForKey(entry.value, entry.key);
      }
    }
  }
  // Stored under "_ad" after the text extras, so it replaces one of the same key.
  if (auto ad = network->ad()) parameters->setObjectForKey(ad, "_ad");
  return parameters;
}

// What the nested request tells the server of the mediation it runs in: the
// adapter names of every network of the response ("man") and this adapter's
// own ("mcan").
std::shared_ptr<NSDictionary> ORVMAdapterOrvaneMobileAds::privateMediationExtras() const {
  // Stays an empty list when there is no mediation configuration, and "man" is sent all the same.
  auto adapterLists = NSMutableArray::array();
  auto mediationConnector = std::dynamic_pointer_cast<ORVMAdNetworkConnector>(connector());
  const auto& config = mediationConnector ? mediationConnector->mediationConfig() : nullptr;
  if (config) {
    for (const auto& entry : *config->adNetworkConfigs()) {
      auto network = as<ORVMAdNetworkConfig>(entry);
      auto adapters = network ? network->adapterList() : nullptr;
      // An array cannot hold nil, so a null object stands in for a network without adapters and
      // keeps the positions aligned: three networks, the second without a list, give list, null,
      // list.
      adapterLists->addObject(adapters ? id(adapters) : id(NSNull::null()));
    }
  }
  return NSDictionary::withStringKeys({{"man", adapterLists}, {"mcan", NSStr(kClassName)}});
}

// Gives the nested ad the protection state of the slot it is shown for. When no mediating slot or
// web view delegate is found, the state copied is false, which also switches off protection
// already set on the nested opener.
void ORVMAdapterOrvaneMobileAds::copyAutoClickProtectionTo(ORVSlot& nestedSlot) const {
  auto mediatingSlot = slotFromConnector(connector());
  const auto& mediatingDelegate = mediatingSlot ? mediatingSlot->webViewDelegate() : nullptr;
  const bool isProtected = mediatingDelegate && mediatingDelegate->opener()->isAutoClickProtected();
  if (const auto& nestedDelegate = nestedSlot.webViewDelegate()) {
    nestedDelegate->opener()->setAutoClickProtected(isProtected);
  }
}

// The request is built before the banner, and the banner is fully set up before loadRequest, so
// even an early answer finds its delegate in place.
void ORVMAdapterOrvaneMobileAds::getBannerWithSize(ORVMAdSize size) {
  auto connector = this->connector();
  if (!connector) return;
  auto request = this->request();
  banner_ = ORVBannerView::initWithAdSize(slotAdSize(size));
  if (!banner_) return;
  banner_->setAdUnitID(connector->publisherId());
  banner_->setDelegate(self<ORVMAdapterOrvaneMobileAds>());
  banner_->setRootViewController(connector->viewControllerForPresentingModalView());
  // Marks the banner as nested inside a mediation request before it starts loading.
  banner_->setCreatedOnMediationRequest(true);
  copyAutoClickProtectionTo(*banner_->slot());
  banner_->loadRequest(request);
}

void ORVMAdapterOrvaneMobileAds::getInterstitial() {
  auto connector = this->connector();
  if (!connector) return;
  auto request = this->request();
  // An interstitial can be presented once, so each call makes a new one and lets go of the
  // adapter's hold on the previous.
  interstitial_ = ORVInterstitial::init();
  interstitial_->setAdUnitID(connector->publisherId());
  interstitial_->setDelegate(self<ORVMAdapterOrvaneMobileAds>());
  copyAutoClickProtectionTo(*interstitial_->slot());
  interstitial_->loadRequest(request);
}

// Clears the delegate on whichever nested ads exist; they may still be held elsewhere, as by
// whoever received the banner view. Calling it again changes nothing.
void ORVMAdapterOrvaneMobileAds::stopBeingDelegate() {
  if (banner_) banner_->setDelegate(nullptr);
  if (interstitial_) interstitial_->setDelegate(nullptr);
}

void ORVMAdapterOrvaneMobileAds::presentInterstitialFromRootViewController(
    const std::shared_ptr<UIViewController>& controller) {
  // Does nothing before getInterstitial has run. After that the nested interstitial makes its own
  // checks for being ready and unused.
  if (interstitial_) interstitial_->presentFromRootViewController(controller);
}

// False means there is no banner to resize; true says the size was handed on, not that it was
// valid.
bool ORVMAdapterOrvaneMobileAds::changeAdSizeTo(ORVMAdSize size) {
  if (!banner_) return false;
  banner_->setAdSize(slotAdSize(size));
  return true;
}

// --- nested banner ---

void ORVMAdapterOrvaneMobileAds::adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>& view) {
  if (auto connector = this->connector()) connector->adapterDidReceiveAdView(this, view);
}

void ORVMAdapterOrvaneMobileAds::adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>&,
                                                                   const std::shared_ptr<NSError>& error) {
  // The connector gets the nested ad's error unchanged.
  if (auto connector = this->connector()) connector->adapterDidFailAd(this, error);
}

void ORVMAdapterOrvaneMobileAds::adViewWillPresentScreen(const std::shared_ptr<ORVBannerView>& view) {
  auto connector = this->connector();
  if (!connector) return;
  // The nested banner has no click event of its own here, so opening a screen is taken as the
  // click and reported ahead of the modal.
  connector->adapterClickDidOccurInBanner(this, view);
  connector->adapterWillPresentFullScreenModal(this);
}

void ORVMAdapterOrvaneMobileAds::adViewWillDismissScreen(const std::shared_ptr<ORVBannerView>&) {
  if (auto connector = this->connector()) connector->adapterWillDismissFullScreenModal(this);
}

void ORVMAdapterOrvaneMobileAds::adViewDidDismissScreen(const std::shared_ptr<ORVBannerView>&) {
  if (auto connector = this->connector()) connector->adapterDidDismissFullScreenModal(this);
}

void ORVMAdapterOrvaneMobileAds::adViewWillLeaveApplication(const std::shared_ptr<ORVBannerView>& view) {
  auto connector = this->connector();
  if (!connector) return;
  // Leaving the application also counts as a click on the banner, again reported first.
  connector->adapterClickDidOccurInBanner(this, view);
  connector->adapterWillLeaveApplication(this);
}

// --- nested interstitial ---

void ORVMAdapterOrvaneMobileAds::interstitialDidReceiveAd(const std::shared_ptr<ORVInterstitial>& interstitial) {
  // Hands over the nested interstitial itself, while this adapter keeps its own reference for the
  // later presentation.
  if (auto connector = this->connector()) connector->adapterDidReceiveInterstitial(this, interstitial);
}

void ORVMAdapterOrvaneMobileAds::interstitialDidFailToReceiveAdWithError(const std::shared_ptr<ORVInterstitial>&,
                                                                         const std::shared_ptr<NSError>& error) {
  if (auto connector = this->connector()) connector->adapterDidFailInterstitial(this, error);
}

void ORVMAdapterOrvaneMobileAds::interstitialWillPresentScreen(const std::shared_ptr<ORVInterstitial>&) {
  // Unlike the banner's counterpart, this reports no click: a full-screen ad opens its screen by
  // being presented.
  if (auto connector = this->connector()) connector->adapterWillPresentInterstitial(this);
}

void ORVMAdapterOrvaneMobileAds::interstitialWillDismissScreen(const std::shared_ptr<ORVInterstitial>&) {
  if (auto connector = this->connector()) connector->adapterWillDismissInterstitial(this);
}

void ORVMAdapterOrvaneMobileAds::interstitialDidDismissScreen(const std::shared_ptr<ORVInterstitial>&) {
  if (auto connector = this->connector()) connector->adapterDidDismissInterstitial(this);
}

void ORVMAdapterOrvaneMobileAds::interstitialWillLeaveApplication(const std::shared_ptr<ORVInterstitial>&) {
  // Reports the departure alone, without the click that the banner version adds.
  if (auto connector = this->connector()) connector->adapterWillLeaveApplication(this);
}
