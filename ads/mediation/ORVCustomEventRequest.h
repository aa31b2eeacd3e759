#pragma once
// What a custom event learns of the publisher's request: a snapshot of the
// targeting taken when the network is asked, which later changes to the
// request do not reach.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"

class ORVMAdNetworkConnectorProtocol;

class ORVCustomEventRequest : public NSObject {
 public:
  // The snapshot of the connector's answers; the additional parameters are
  // the publisher's extras for the network's "label".
  static std::shared_ptr<ORVCustomEventRequest> initWithConnector(const ORVMAdNetworkConnectorProtocol& connector);
  NS_DECLARE_CLASS(ORVCustomEventRequest)

  bool userHasLocation() const { return userHasLocation_; }
  bool isTesting() const { return isTesting_; }
  long long userGender() const { return userGender_; }
  const std::shared_ptr<NSDate>& userBirthday() const { return userBirthday_; }
  double userLatitude() const { return userLatitude_; }
  double userLongitude() const { return userLongitude_; }
  double userLocationAccuracyInMeters() const { return userLocationAccuracyInMeters_; }
  const std::optional<std::string>& userLocationDescription() const { return userLocationDescription_; }
  const std::shared_ptr<NSArray>& userKeywords() const { return userKeywords_; }
  const std::shared_ptr<NSDictionary>& additionalParameters() const { return additionalParameters_; }

 private:
  bool userHasLocation_ = false;
  bool isTesting_ = false;
  long long userGender_ = 0;
  std::shared_ptr<NSDate> userBirthday_;
  double userLatitude_ = 0;
  double userLongitude_ = 0;
  double userLocationAccuracyInMeters_ = 0;
  std::optional<std::string> userLocationDescription_;
  std::shared_ptr<NSArray> userKeywords_;
  std::shared_ptr<NSDictionary> additionalParameters_;
};
