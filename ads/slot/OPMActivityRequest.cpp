/*
 * Holds the three optional values of an activity report and writes those that are set as one JSON
 * object, which the controller places in its script call.
 */
#include "ads/slot/OPMActivityRequest.h"

#include "ads/foundation/ORVJSONAdditions.h"

std::shared_ptr<OPMActivityRequest> OPMActivityRequest::requestWithAdUnitIDPublisherProvidedIDCustomParameters(
    std::optional<std::string> adUnitID, std::optional<std::string> publisherProvidedID,
    const std::shared_ptr<NSDictionary>& customParameters) {
  return std::make_shared<OPMActivityRequest>(std::move(adUnitID), std::move(publisherProvidedID), customParameters);
}

// A null dictionary stays null and so leaves its key out; any other is copied, so the caller's
// later changes to its own dictionary do not reach the request.
OPMActivityRequest::OPMActivityRequest(std::optional<std::string> adUnitID,
                                       std::optional<std::string> publisherProvidedID,
                                       const std::shared_ptr<NSDictionary>& customParameters)
    : adUnitID_(std::move(adUnitID)),
      publisherProvidedID_(std::move(publisherProvidedID)),
      customParameters_(customParameters ? customParameters->copy() : nullptr) {}

std::shared_ptr<OPMActivityRequest> OPMActivityRequest::copy() const {
  return std::make_shared<OPMActivityRequest>(adUnitID_, publisherProvidedID_, customParameters_);
}

// Only unset values are skipped: an empty ad unit string still writes its key, and a request with
// nothing set starts from an empty dictionary.
std::optional<std::string> OPMActivityRequest::JSONStringValue() const {
  auto json = NSMutableDictionary::dictionary();
  if (adUnitID_) json->setObjectForKey(NSStr(*adUnitID_), "ad_unit_id");
  if (publisherProvidedID_) {
    json->setObjectForKey(NSDictionary::withStringKeys({{"id", NSStr(*publisherProvidedID_)}}), "publisher_provided");
  }
  if (customParameters_) json->setObjectForKey(customParameters_, "custom_parameters");
  return orv_JSONStringPretty(*json, false, nullptr);
}
