/*
 * Gathers the device's parameters and the fixed client version into the JSON object that goes
 * first in a report call.
 */
#include "ads/slot/OPMCoreMetadata.h"

#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVJSONAdditions.h"
#include "platform/foundation/NSNumber.h"

std::shared_ptr<NSDictionary> OPMCoreMetadata::SDKVersion() {
  return NSDictionary::withStringKeys({{"major", NSNumber::numberWithInt(6)},
                                       {"minor", NSNumber::numberWithInt(11)},
                                       {"patch", NSNumber::numberWithInt(1)}});
}

std::optional<std::string> OPMCoreMetadata::JSONStringValue() const {
  auto json = NSMutableDictionary::dictionary();
  // Without device parameters the key is left out, and the version is still written.
  if (auto device = ORVDevice::currentDevice()->parameters()) json->setObjectForKey(device, "orv_device");
  json->setObjectForKey(SDKVersion(), "sdk_version");
  return orv_JSONStringPretty(*json, false, nullptr);
}
