#pragma once
// Colour gradients for drawing contexts (device RGB only).

#include <memory>
#include <vector>

#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGContext.h"

// Only device RGB exists; the space is a marker the calls accept.
struct CGColorSpace {};
using CGColorSpaceRef = std::shared_ptr<CGColorSpace>;
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();

struct CGGradient {
  struct Stop {
    CGFloat location;
    CGColor color;
  };
  std::vector<Stop> stops;
};
using CGGradientRef = std::shared_ptr<CGGradient>;

// `components` holds red, green, blue, alpha per stop; without locations
// the stops are spread evenly from 0 to 1.
CGGradientRef CGGradientCreateWithColorComponents(const CGColorSpaceRef& space, const CGFloat* components,
                                                  const CGFloat* locations, std::size_t count);
CGGradientRef CGGradientCreateWithColors(const CGColorSpaceRef& space, const std::vector<CGColor>& colors,
                                         const CGFloat* locations);

enum CGGradientDrawingOptions : unsigned {
  kCGGradientDrawsBeforeStartLocation = 1 << 0,
  kCGGradientDrawsAfterEndLocation = 1 << 1,
};

// Fill the clip area; beyond the ends the gradient is drawn only as the
// options say (with the end colours).
void CGContextDrawLinearGradient(CGContextRef context, const CGGradientRef& gradient, CGPoint start, CGPoint end,
                                 unsigned options);
void CGContextDrawRadialGradient(CGContextRef context, const CGGradientRef& gradient, CGPoint startCenter,
                                 CGFloat startRadius, CGPoint endCenter, CGFloat endRadius, unsigned options);
