#pragma once
// Reading the loosely typed values of a mediation response.

#include <optional>

#include "platform/foundation/NSObject.h"

// A deep copy of parsed JSON: dictionaries and arrays are copied level by
// level, strings are copied, numbers and nulls are shared (immutable).
id ORVMDeepCopy(const id& value);

// A whole number from a JSON number (fraction dropped) or from the leading
// decimal integer of a string (0 when it has none); nothing for any other
// kind of value.
std::optional<long long> ORVMIntegerValue(const id& value);
