/*
 * Converts rectangles to and from dictionaries with one number per coordinate or size; both
 * directions use the same four keys, so a written rectangle can be read back.
 */
#include "ads/foundation/ORVRectDictionary.h"

#include "ads/foundation/ORVDictionaryAdditions.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSNumber.h"

CGRect ORVCGRectFromDictionary(const NSDictionary& dictionary, NSErrorPtr* error) {
  auto x = orv_objectForKey<NSNumber>(dictionary, "x");
  auto y = orv_objectForKey<NSNumber>(dictionary, "y");
  auto width = orv_objectForKey<NSNumber>(dictionary, "width");
  auto height = orv_objectForKey<NSNumber>(dictionary, "height");
  // Presence is tested, not value: a dictionary with four zeros passes and gives a zero rectangle
  // without an error.
  if (x && y && width && height) {
    return CGRectMake(x->doubleValue(), y->doubleValue(), width->doubleValue(), height->doubleValue());
  }
  if (error) {
    auto text = stringWithFormat("Invalid SDK Core rectangle %@.", dictionary.description());
    *error = NSError::errorWithDomain("cg_rect_conversion", 1,
                                      NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr(text)}}));
  }
  // A valid all-zero dictionary gives the same value, so only the error tells a failure apart.
  return CGRectZero;
}

std::shared_ptr<NSDictionary> ORVDictionaryFromCGRect(CGRect rect) {
  return NSDictionary::withStringKeys({{"x", NSNumber::numberWithDouble(rect.origin.x)},
                                       {"y", NSNumber::numberWithDouble(rect.origin.y)},
                                       {"width", NSNumber::numberWithDouble(rect.size.width)},
                                       {"height", NSNumber::numberWithDouble(rect.size.height)}});
}
