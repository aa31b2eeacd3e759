#pragma once
// A colour as drawing code sees it: device RGB components from 0 to 1,
// alpha not premultiplied. Held by value.

struct CGColor {
  double red = 0, green = 0, blue = 0, alpha = 0;
  bool operator==(const CGColor&) const = default;
};
using CGColorRef = CGColor;

inline CGColor CGColorCreateGenericRGB(double red, double green, double blue, double alpha) {
  return {red, green, blue, alpha};
}
inline double CGColorGetAlpha(CGColor color) { return color.alpha; }
