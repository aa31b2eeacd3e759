#pragma once
// Rectangles to and from the dictionaries the SDK-core page and the swipe
// configuration exchange: "x", "y", "width" and "height" as numbers.

#include <memory>

#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"

// The zero rectangle and an error of "cg_rect_conversion" (code 1) when any
// of the four numbers is missing.
CGRect ORVCGRectFromDictionary(const NSDictionary& dictionary, NSErrorPtr* error);
std::shared_ptr<NSDictionary> ORVDictionaryFromCGRect(CGRect rect);
