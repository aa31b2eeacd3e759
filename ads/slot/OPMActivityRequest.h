#pragma once
// An activity an application reports for one of its ad units, with its own
// identifier of the user and custom parameters. Immutable: the values are
// copied when the request is made.

#include <memory>
#include <optional>
#include <string>

#include "ads/slot/ORVJSONSerializable.h"
#include "platform/foundation/NSDictionary.h"

class OPMActivityRequest : public NSObject, public ORVJSONSerializable {
 public:
  static std::shared_ptr<OPMActivityRequest> requestWithAdUnitIDPublisherProvidedIDCustomParameters(
      std::optional<std::string> adUnitID, std::optional<std::string> publisherProvidedID,
      const std::shared_ptr<NSDictionary>& customParameters);
  OPMActivityRequest(std::optional<std::string> adUnitID, std::optional<std::string> publisherProvidedID,
                     const std::shared_ptr<NSDictionary>& customParameters);
  NS_DECLARE_CLASS(OPMActivityRequest)

  // A new request made from the three values.
  virtual std::shared_ptr<OPMActivityRequest> copy() const;

  // {"ad_unit_id": ..., "publisher_provided": {"id": ...}, "custom_parameters": {...}},
  // each key only when its value is set.
  std::optional<std::string> JSONStringValue() const override;

  const std::optional<std::string>& adUnitID() const { return adUnitID_; }
  const std::optional<std::string>& publisherProvidedID() const { return publisherProvidedID_; }
  const std::shared_ptr<NSDictionary>& customParameters() const { return customParameters_; }

 private:
  std::optional<std::string> adUnitID_;
  std::optional<std::string> publisherProvidedID_;
  std::shared_ptr<NSDictionary> customParameters_;
};
