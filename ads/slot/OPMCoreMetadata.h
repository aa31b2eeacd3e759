#pragma once
// What the client says about itself with an activity report: the device's
// request parameters and the client's version, read when it is written.

#include <memory>
#include <optional>
#include <string>

#include "ads/slot/ORVJSONSerializable.h"
#include "platform/foundation/NSDictionary.h"

class OPMCoreMetadata : public NSObject, public ORVJSONSerializable {
 public:
  NS_DECLARE_CLASS(OPMCoreMetadata)

  // {"major": 6, "minor": 11, "patch": 1}.
  static std::shared_ptr<NSDictionary> SDKVersion();

  // {"orv_device": {...}, "sdk_version": {...}}.
  std::optional<std::string> JSONStringValue() const override;
};
