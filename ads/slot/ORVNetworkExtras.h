#pragma once
// Extras for ad networks that a publisher registers with a request, kept by
// class name.

#include <memory>
#include <optional>
#include <string>

#include "ads/foundation/ORVAdNetworkExtras.h"
#include "platform/foundation/NSDictionary.h"

// Free-form additional parameters of the client's own ads.
class ORVOrvMobExtras : public ORVAdNetworkExtras {
 public:
  NS_DECLARE_CLASS(ORVOrvMobExtras)
  const std::shared_ptr<NSDictionary>& additionalParameters() const { return additionalParameters_; }
  void setAdditionalParameters(const std::shared_ptr<NSDictionary>& parameters) {
    additionalParameters_ = parameters ? parameters->copy() : nullptr;
  }

 private:
  std::shared_ptr<NSDictionary> additionalParameters_;
};

// The OPM variant, which also carries the publisher-provided identifier.
class OPMExtras : public ORVOrvMobExtras {
 public:
  NS_DECLARE_CLASS(OPMExtras)
  const std::optional<std::string>& publisherProvidedID() const { return publisherProvidedID_; }
  void setPublisherProvidedID(std::optional<std::string> identifier) { publisherProvidedID_ = std::move(identifier); }

 private:
  std::optional<std::string> publisherProvidedID_;
};
