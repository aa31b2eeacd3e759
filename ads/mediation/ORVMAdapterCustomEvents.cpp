/*
 * Runs a custom event whose class is named in the network's credentials. A request looks the class
 * up, checks its protocol, creates the object, sets this adapter as its delegate and then asks it
 * for an ad. The event's reports come back through the delegate methods and go on to the
 * connector, with this adapter as the sender. Failures on the way, including exceptions from the
 * event's code, become one error to the connector, unless the event has already answered for
 * itself.
 */
#include "ads/mediation/ORVMAdapterCustomEvents.h"

#include <exception>

#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/foundation/ORVMacros.h"
#include "ads/mediation/ORVCustomEventExtras.h"
#include "ads/mediation/ORVMAdNetworkAdapter.h"
#include "ads/web/ORVSDKVersion.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSString.h"

// adapterClass() finds this class by name, which depends on it being registered here.
ORVM_REGISTER_ADAPTER_CLASS(ORVMAdapterCustomEvents);

namespace {

// Gives no value when the credentials, the key or a string under it is missing. An empty string
// still counts as a value.
std::optional<std::string> customEventCredentialText(const std::shared_ptr<NSDictionary>& credentials, const char* key) {
  auto text = credentials ? orv_objectForKey<NSString>(*credentials, key) : nullptr;
  return text ? std::optional<std::string>(text->str()) : std::nullopt;
}

// The conformance check and the failure message both take the protocol's name from here, so they
// cannot disagree.
const char* customEventProtocol(bool isInterstitial) {
  return isInterstitial ? kORVCustomEventInterstitialProtocol : kORVCustomEventBannerProtocol;
}

// Runs the publisher's code; what it throws is caught here and described,
// since nothing of the publisher's may unwind into the run loop.
template <class Call>
std::optional<std::string> publisherCodeFailure(Call&& call) {
  try {
    call();
    // An empty result means the call ran to its end; a text means it threw.
    return std::nullopt;
  } catch (const std::exception& exception) {
    // Copied into a string because the exception, and the text it owns, may be gone once the
    // handler ends.
    return std::string(exception.what());
  } catch (...) {
    return std::string("an unknown exception");
  }
}

}  // namespace

// The custom event may be held elsewhere and outlive the adapter, so its delegate is cleared here
// too.
ORVMAdapterCustomEvents::~ORVMAdapterCustomEvents() { stopBeingDelegate(); }

const NSClass* ORVMAdapterCustomEvents::adapterClass() { return NSClassFromString(kClassName); }

std::string ORVMAdapterCustomEvents::adapterVersion() { return ORVSDKVersionString(); }

// The connector's networkExtras() asks the class for this name and passes it to the delegate to
// fetch the matching extras.
std::optional<std::string> ORVMAdapterCustomEvents::networkExtrasClass() { return ORVCustomEventExtras::kClassName; }

id ORVMAdapterCustomEvents::customEventWithCredentials(const std::shared_ptr<NSDictionary>& credentials,
                                                       bool isInterstitial) {
  const std::optional<std::string> className = customEventCredentialText(credentials, "class_name");
  // This failure goes to the connector alone; the failures below are also logged for the
  // publisher.
  if (!className) {
    callBackToConnectorWithError("No class name for the Custom Event.", isInterstitial);
    return nullptr;
  }
  const NSClass* cls = NSClassFromString(*className);
  if (!cls) {
    const std::string message = stringWithFormat("Cannot find Custom Event class named %@.", *className);
    callBackToConnectorWithError(message, isInterstitial);
    ORVMacros::pubLog(message);
    return nullptr;
  }
  // Asked before anything is made: a server may name any class of the
  // program, and a class that is no custom event of this kind is never made.
  if (!cls->conformsToProtocol(customEventProtocol(isInterstitial))) {
    reportNonConformingClass(*className, isInterstitial);
    return nullptr;
  }
  id customEvent;
  // Creation runs the publisher's constructor, so it is guarded like the request itself. If it
  // throws, customEvent is still null and the failure is reported once, here.
  if (auto failure = publisherCodeFailure([&] { customEvent = cls->createInstance(); })) {
    reportThrowingCustomEvent(*className, *failure, isInterstitial);
    return nullptr;
  }
  // A class that plain init cannot make (an abstract one) is no custom
  // event: the network fails now rather than waiting out its time-out.
  if (!customEvent) reportNonConformingClass(*className, isInterstitial);
  return customEvent;
}

// Defined in this source file because both of its uses, banner and interstitial, are here; a use
// from another file would not link.
template <class Protocol>
std::shared_ptr<Protocol> ORVMAdapterCustomEvents::conformingCustomEvent(bool isInterstitial) {
  auto connector = this->connector();
  // If the connector is gone, the credentials are null and the lookup stops at the missing class
  // name; the report of that is then dropped, since there is no one to receive it.
  auto credentials = connector ? connector->credentials() : nullptr;
  id object = customEventWithCredentials(credentials, isInterstitial);
  // The reason has already been reported by the call above, so a second report here would fail the
  // network twice.
  if (!object) return nullptr;
  // A class registered as conforming is made of the protocol's class; the
  // cast also refuses an object that only claims the protocol's name.
  auto customEvent = std::dynamic_pointer_cast<Protocol>(object);
  if (customEvent) return customEvent;
  reportNonConformingClass(customEventCredentialText(credentials, "class_name").value_or(""), isInterstitial);
  return nullptr;
}

void ORVMAdapterCustomEvents::reportNonConformingClass(const std::string& className, bool isInterstitial) {
  const std::string message = stringWithFormat("Custom Event class %@ does not conform to the %@ protocol.",
                                               className, customEventProtocol(isInterstitial));
  callBackToConnectorWithError(message, isInterstitial);
  ORVMacros::pubLog(message);
}

// Makes, wires up and asks a banner event in that order. A null event means that the failure has
// already been reported, so the method just returns.
void ORVMAdapterCustomEvents::getBannerWithSize(ORVMAdSize size) {
  auto customEvent = conformingCustomEvent<ORVCustomEventBanner>(false);
  auto connector = this->connector();
  if (!customEvent || !connector) return;
  // The targeting is gathered before the event is asked, so the event gets a finished request.
  auto request = ORVCustomEventRequest::initWithConnector(*connector);
  auto credentials = connector->credentials();
  // Set first: a custom event may answer inside the request call.
  customEvent->setDelegate(self<ORVMAdapterCustomEvents>());
  // Stored before the request as well, so stopBeingDelegate() can detach the event even if it is
  // called during the request.
  customEventBanner_ = customEvent;
  const auto failure = publisherCodeFailure([&] {
    customEvent->requestBannerAd(size, customEventCredentialText(credentials, "parameter"),
                                 customEventCredentialText(credentials, "label"), request);
  });
  if (!failure) return;
  // Detached before it is dropped, so an event that threw but lives on elsewhere cannot report
  // through this adapter later.
  customEvent->setDelegate({});
  customEventBanner_ = nullptr;
  reportThrowingCustomEvent(customEventCredentialText(credentials, "class_name").value_or(""), *failure, false);
}

// Follows the same steps as the banner request. On success the event must stay in
// customEventInterstitial_, because it is presented later through it.
void ORVMAdapterCustomEvents::getInterstitial() {
  auto customEvent = conformingCustomEvent<ORVCustomEventInterstitial>(true);
  auto connector = this->connector();
  if (!customEvent || !connector) return;
  auto request = ORVCustomEventRequest::initWithConnector(*connector);
  auto credentials = connector->credentials();
  customEvent->setDelegate(self<ORVMAdapterCustomEvents>());
  customEventInterstitial_ = customEvent;
  const auto failure = publisherCodeFailure([&] {
    customEvent->requestInterstitialAdWithParameter(customEventCredentialText(credentials, "parameter"),
                                                    customEventCredentialText(credentials, "label"), request);
  });
  if (!failure) return;
  customEvent->setDelegate({});
  // With the field empty again, a later call to present does nothing.
  customEventInterstitial_ = nullptr;
  reportThrowingCustomEvent(customEventCredentialText(credentials, "class_name").value_or(""), *failure, true);
}

void ORVMAdapterCustomEvents::reportThrowingCustomEvent(const std::string& className, const std::string& what,
                                                        bool isInterstitial) {
  const std::string message = stringWithFormat("Custom Event class %@ threw: %@.", className, what);
  // Logged before the check below, so the publisher learns of the exception even when no failure
  // is sent. For example, an event that delivers its ad and then throws leaves a log line, and the
  // connector hears only of the ad.
  ORVMacros::pubLog(message);
  // An answer given before the throw stands; the network has had its say.
  if (customEventHasAnswered_) return;
  callBackToConnectorWithError(message, isInterstitial);
}

// Clears the delegates but keeps the events, so it can be called repeatedly: by the connector on
// request, by its destructor and by this adapter's own.
void ORVMAdapterCustomEvents::stopBeingDelegate() {
  if (customEventBanner_) customEventBanner_->setDelegate({});
  if (customEventInterstitial_) customEventInterstitial_->setDelegate({});
}

// Does nothing unless an interstitial request has gone through without throwing; whether the ad
// has arrived is not checked here.
void ORVMAdapterCustomEvents::presentInterstitialFromRootViewController(
    const std::shared_ptr<UIViewController>& controller) {
  if (customEventInterstitial_) customEventInterstitial_->presentFromRootViewController(controller);
}

// Builds an error with code 1 in the adapter's domain and the message as its description. It
// leaves customEventHasAnswered_ alone, since that flag records only what the event itself
// reported.
void ORVMAdapterCustomEvents::callBackToConnectorWithError(const std::string& message, bool isInterstitial) {
  auto connector = this->connector();
  if (!connector) return;
  auto error = NSError::errorWithDomain(kErrorDomain, 1,
                                        NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr(message)}}));
  // The kind picks the callback: each connector subclass handles only its own failure event, and
  // the base class's empty version would swallow the other.
  if (isInterstitial) {
    connector->adapterDidFailInterstitial(this, error);
  } else {
    connector->adapterDidFailAd(this, error);
  }
}

// --- banner reports ---

void ORVMAdapterCustomEvents::customEventBannerDidReceiveAd(ORVCustomEventBanner*, const UIViewPtr& view) {
  // Set before the report is passed on, so an exception thrown later in the same request call
  // already finds it true.
  customEventHasAnswered_ = true;
  // The adapter passes itself, not the custom event, because the connector accepts an answer only
  // from the adapter it owns.
  if (auto connector = this->connector()) connector->adapterDidReceiveAdView(this, view);
}

void ORVMAdapterCustomEvents::customEventBannerDidFailAd(ORVCustomEventBanner*, const std::shared_ptr<NSError>& error) {
  // The event's own failure also counts as an answer, so a throw after it does not fail the
  // network a second time.
  customEventHasAnswered_ = true;
  if (auto connector = this->connector()) connector->adapterDidFailAd(this, error);
}

// Clicks and the modal events that follow leave the answered flag as it is, since they say nothing
// about whether the ad loaded.
void ORVMAdapterCustomEvents::customEventBannerClickDidOccurInAd(ORVCustomEventBanner*, const UIViewPtr& view) {
  if (auto connector = this->connector()) connector->adapterClickDidOccurInBanner(this, view);
}

void ORVMAdapterCustomEvents::customEventBannerWillPresentModal(ORVCustomEventBanner*) {
  if (auto connector = this->connector()) connector->adapterWillPresentFullScreenModal(this);
}

void ORVMAdapterCustomEvents::customEventBannerWillDismissModal(ORVCustomEventBanner*) {
  if (auto connector = this->connector()) connector->adapterWillDismissFullScreenModal(this);
}

void ORVMAdapterCustomEvents::customEventBannerDidDismissModal(ORVCustomEventBanner*) {
  if (auto connector = this->connector()) connector->adapterDidDismissFullScreenModal(this);
}

void ORVMAdapterCustomEvents::customEventBannerWillLeaveApplication(ORVCustomEventBanner*) {
  if (auto connector = this->connector()) connector->adapterWillLeaveApplication(this);
}

// Lets the custom event find a controller to present from: the question goes through the connector
// to its delegate, and the answer is null if either is gone.
std::shared_ptr<UIViewController> ORVMAdapterCustomEvents::viewControllerForPresentingModalView() const {
  auto connector = this->connector();
  return connector ? connector->viewControllerForPresentingModalView() : nullptr;
}

// --- interstitial reports ---

void ORVMAdapterCustomEvents::customEventInterstitialDidReceiveAd(ORVCustomEventInterstitial*, const id& ad) {
  // As for banners, this is marked first so that a throw after delivery cannot turn the success
  // into a failure.
  customEventHasAnswered_ = true;
  if (auto connector = this->connector()) connector->adapterDidReceiveInterstitial(this, ad);
}

void ORVMAdapterCustomEvents::customEventInterstitialDidFailAd(ORVCustomEventInterstitial*,
                                                               const std::shared_ptr<NSError>& error) {
  customEventHasAnswered_ = true;
  if (auto connector = this->connector()) connector->adapterDidFailInterstitial(this, error);
}

// For an interstitial this is the moment that counts as the impression in the connector.
void ORVMAdapterCustomEvents::customEventInterstitialWillPresent(ORVCustomEventInterstitial*) {
  if (auto connector = this->connector()) connector->adapterWillPresentInterstitial(this);
}

void ORVMAdapterCustomEvents::customEventInterstitialWillDismiss(ORVCustomEventInterstitial*) {
  if (auto connector = this->connector()) connector->adapterWillDismissInterstitial(this);
}

// An event that reports only this is still handled: the interstitial connector supplies the
// missing "will dismiss" first.
void ORVMAdapterCustomEvents::customEventInterstitialDidDismiss(ORVCustomEventInterstitial*) {
  if (auto connector = this->connector()) connector->adapterDidDismissInterstitial(this);
}

void ORVMAdapterCustomEvents::customEventInterstitialWillLeaveApplication(ORVCustomEventInterstitial*) {
  if (auto connector = this->connector()) connector->adapterWillLeaveApplication(this);
}
