/*
 * Turns the properties a creative sends for a resize into a typed object. The six keys are checked
 * for presence first, and a missing one refuses the whole request. After that, small helpers
 * convert each value leniently, so a wrong type or an unknown name becomes a default instead of an
 * error.
 */
#include "ads/web/ORVMRAIDResizeProperties.h"

#include <map>
#include <string>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

const std::map<std::string, long, std::less<>>& customClosePositions() {
  // Never freed, so the reference handed out stays valid even while the process ends.
  static const auto* positions = new std::map<std::string, long, std::less<>>{
      {"top-right", ORVMRAIDCustomClosePositionTopRight},
      {"top-center", ORVMRAIDCustomClosePositionTopCenter},
      {"top-left", ORVMRAIDCustomClosePositionTopLeft},
      {"center", ORVMRAIDCustomClosePositionCenter},
      {"bottom-right", ORVMRAIDCustomClosePositionBottomRight},
      {"bottom-center", ORVMRAIDCustomClosePositionBottomCenter},
      {"bottom-left", ORVMRAIDCustomClosePositionBottomLeft},
  };
  return *positions;
}

// Creatives send numbers or text; anything else (null, a list) reads as 0
// rather than failing the whole resize.
double numberIn(const id& value) {
  // The number 320 and the text "320" both give 320.
  if (auto number = std::dynamic_pointer_cast<NSNumber>(value)) return number->doubleValue();
  if (auto text = std::dynamic_pointer_cast<NSString>(value)) return text->doubleValue();
  return 0;
}

bool truthIn(const id& value) {
  if (auto number = std::dynamic_pointer_cast<NSNumber>(value)) return number->boolValue();
  if (auto text = std::dynamic_pointer_cast<NSString>(value)) return text->boolValue();
  // Any other type withholds permission to go off screen.
  return false;
}

long closePositionNamed(const id& value) {
  auto text = std::dynamic_pointer_cast<NSString>(value);
  // A position sent as a number is not taken for an enum value: 3 gives top right, not center.
  if (!text) return ORVMRAIDCustomClosePositionTopRight;
  auto found = customClosePositions().find(text->str());
  // Case counts, so "Center" is not found and becomes top right.
  return found == customClosePositions().end() ? ORVMRAIDCustomClosePositionTopRight : found->second;
}

}  // namespace

std::shared_ptr<ORVMRAIDResizeProperties> ORVMRAIDResizeProperties::MRAIDResizePropertiesWithDictionary(
    const std::shared_ptr<NSDictionary>& dictionary) {
  if (!dictionary) return nullptr;
  for (const char* key : {"width", "height", "offsetX", "offsetY", "customClosePosition", "allowOffscreen"}) {
    // Only presence is tested: a width holding a list passes and later reads as 0, while an absent
    // width ends here.
    if (!dictionary->objectForKey(key)) return nullptr;
  }
  auto properties = std::make_shared<ORVMRAIDResizeProperties>();
  properties->setSize(CGSizeMake(numberIn(dictionary->objectForKey("width")),
                                 numberIn(dictionary->objectForKey("height"))));
  properties->setOffset(CGVectorMake(numberIn(dictionary->objectForKey("offsetX")),
                                     numberIn(dictionary->objectForKey("offsetY"))));
  properties->setCustomClosePosition(closePositionNamed(dictionary->objectForKey("customClosePosition")));
  properties->setAllowOffscreen(truthIn(dictionary->objectForKey("allowOffscreen")));
  return properties;
}
