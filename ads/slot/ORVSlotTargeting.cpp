#include "ads/slot/ORVSlot.h"

// Mediated networks target from the request the slot is loading or showing,
// read at the moment they ask.

bool ORVSlot::requestIsATestDevice() const { return request_ && request_->isATestDevice(); }

id ORVSlot::requestAdNetworkExtrasFor(const std::string& extrasClassName) const {
  return request_ ? request_->adNetworkExtrasFor(extrasClassName) : nullptr;
}

long long ORVSlot::requestGender() const { return request_ ? request_->gender() : kORVGenderUnknown; }

std::shared_ptr<NSDate> ORVSlot::requestBirthday() const { return request_ ? request_->birthday() : nullptr; }

std::shared_ptr<ORVLocation> ORVSlot::requestLocation() const { return request_ ? request_->location() : nullptr; }

std::shared_ptr<NSArray> ORVSlot::requestKeywords() const { return request_ ? request_->keywords() : nullptr; }

std::shared_ptr<NSNumber> ORVSlot::requestChildDirectedTreatment() const {
  return request_ ? request_->childDirectedTreatment() : nullptr;
}
