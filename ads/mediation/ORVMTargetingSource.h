#pragma once
// What mediation's adapters may learn of the publisher's ad request. The slot
// answers from its current request at the moment of asking, and with empty
// answers (no, nothing, 0) while it has none.

#include <memory>
#include <string>

#include "ads/foundation/ORVLocation.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNumber.h"

class ORVMTargetingSource {
 public:
  virtual ~ORVMTargetingSource() = default;
  virtual bool requestIsATestDevice() const = 0;
  // The extras the publisher registered under that extras class name.
  virtual id requestAdNetworkExtrasFor(const std::string& extrasClassName) const = 0;
  virtual long long requestGender() const = 0;
  virtual std::shared_ptr<NSDate> requestBirthday() const = 0;
  virtual std::shared_ptr<ORVLocation> requestLocation() const = 0;
  virtual std::shared_ptr<NSArray> requestKeywords() const = 0;
  virtual std::shared_ptr<NSNumber> requestChildDirectedTreatment() const = 0;
};
