/*
 * Copies the connector's targeting answers into a new request object in one pass. The two
 * collections are copied rather than shared, because the publisher may still hold and change
 * mutable ones.
 */
#include "ads/mediation/ORVCustomEventRequest.h"

#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/mediation/ORVCustomEventExtras.h"
#include "ads/mediation/ORVMAdNetworkAdapterProtocol.h"
#include "platform/foundation/NSString.h"

std::shared_ptr<ORVCustomEventRequest> ORVCustomEventRequest::initWithConnector(
    const ORVMAdNetworkConnectorProtocol& connector) {
  auto request = std::make_shared<ORVCustomEventRequest>();
  request->userGender_ = connector.userGender();
  request->userBirthday_ = connector.userBirthday();
  request->userHasLocation_ = connector.userHasLocation();
  request->userLatitude_ = connector.userLatitude();
  request->userLongitude_ = connector.userLongitude();
  request->userLocationAccuracyInMeters_ = connector.userLocationAccuracyInMeters();
  request->userLocationDescription_ = connector.userLocationDescription();
  if (auto keywords = connector.userKeywords()) request->userKeywords_ = keywords->copy();
  auto extras = as<ORVCustomEventExtras>(connector.networkExtras());
  auto credentials = connector.credentials();
  auto label = credentials ? orv_objectForKey<NSString>(*credentials, "label") : nullptr;
  // additionalParameters_ stays null unless three things hold: the network extras are an
  // ORVCustomEventExtras, the credentials carry a string under "label", and extras were registered
  // for that label.
  if (extras && label) {
    if (auto parameters = extras->extrasForLabel(label->str())) request->additionalParameters_ = parameters->copy();
  }
  request->isTesting_ = connector.testMode();
  return request;
}
