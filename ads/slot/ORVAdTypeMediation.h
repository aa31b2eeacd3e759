#pragma once
// The slot's ad types in the form mediation takes them, and back.

#include <memory>

#include "ads/mediation/ORVMAdType.h"
#include "ads/slot/ORVAdType.h"

// Nothing for nothing.
std::shared_ptr<ORVMAdType> ORVMAdTypeFromAdType(const std::shared_ptr<ORVAdType>& adType);
std::shared_ptr<ORVAdType> ORVAdTypeFromMediationAdType(const std::shared_ptr<ORVMAdType>& adType);
