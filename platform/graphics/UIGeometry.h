/*
 * Holds insets and offsets as plain values in which omitted fields are zero, with the arithmetic
 * that shrinks a rectangle by its insets.
 */
#pragma once
// Edge insets and offsets of the screen layer.

#include <string>

#include "platform/graphics/CGGeometry.h"

struct UIEdgeInsets {
  CGFloat top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const UIEdgeInsets&) const = default;
};

inline constexpr UIEdgeInsets UIEdgeInsetsZero{};

inline UIEdgeInsets UIEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right) {
  return {top, left, bottom, right};
}
inline bool UIEdgeInsetsEqualToEdgeInsets(UIEdgeInsets a, UIEdgeInsets b) { return a == b; }
// A 100 by 50 rectangle at 0, 0 with insets 10, 20, 10, 20 becomes 60 by 30 at 20, 10. Negative
// insets enlarge it; sizes are not clamped at zero.
inline CGRect UIEdgeInsetsInsetRect(CGRect rect, UIEdgeInsets insets) {
  return {{rect.origin.x + insets.left, rect.origin.y + insets.top},
          {rect.size.width - insets.left - insets.right, rect.size.height - insets.top - insets.bottom}};
}

struct UIOffset {
  CGFloat horizontal = 0, vertical = 0;
  bool operator==(const UIOffset&) const = default;
};
inline constexpr UIOffset UIOffsetZero{};
inline UIOffset UIOffsetMake(CGFloat horizontal, CGFloat vertical) { return {horizontal, vertical}; }

// "{top, left, bottom, right}".
std::string NSStringFromUIEdgeInsets(UIEdgeInsets insets);
