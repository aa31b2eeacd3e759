#pragma once
// Exact sums of decimal numbers, for the statistics counters.

#include <memory>

#include "platform/foundation/NSDecimalNumber.h"

// Nothing when the sum leaves the decimal number's range.
std::shared_ptr<NSDecimalNumber> ORVDecimalNumberByAdding(const NSDecimalNumber& a, const NSDecimalNumber& b);
