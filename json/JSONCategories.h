#pragma once
// The codec's everyday entry points on strings and objects. Each call uses a
// fresh parser or writer with the default settings and, when it fails,
// returns nothing and writes the error trace to the system log as one line.

#include <memory>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"

// The dictionary or array the text holds.
id JSONValue(const NSString& string);
// Any JSON value the text holds.
id JSONFragmentValue(const NSString& string);
// The compact JSON text of a dictionary or an array.
std::shared_ptr<NSString> JSONRepresentation(const NSObject& object);
// The compact JSON text of any value the writer accepts.
std::shared_ptr<NSString> JSONFragment(const NSObject& object);
