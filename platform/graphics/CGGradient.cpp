/*
 * Builds gradients as lists of colour stops and paints them through cairo. The colour-list form
 * flattens its colours into a component array and passes it to the other creation call. The linear
 * and radial draws differ only in the cairo pattern they create; paintGradient then adds the
 * stops, settles what lies beyond the ends and fills the clip.
 */
#include "platform/graphics/CGGradient.h"

#include <cairo.h>

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() { return std::make_shared<CGColorSpace>(); }

CGGradientRef CGGradientCreateWithColorComponents(const CGColorSpaceRef&, const CGFloat* components,
                                                  const CGFloat* locations, std::size_t count) {
  auto gradient = std::make_shared<CGGradient>();
  for (std::size_t i = 0; i < count; ++i) {
    // Three stops without locations land at 0, 0.5 and 1. A single stop gets 0, which also keeps
    // count - 1 from becoming a zero divisor.
    CGFloat location = locations ? locations[i] : (count > 1 ? CGFloat(i) / (count - 1) : 0);
    const CGFloat* c = components + 4 * i;
    gradient->stops.push_back({location, {c[0], c[1], c[2], c[3]}});
  }
  return gradient;
}

CGGradientRef CGGradientCreateWithColors(const CGColorSpaceRef& space, const std::vector<CGColor>& colors,
                                         const CGFloat* locations) {
  std::vector<CGFloat> components;
  for (const CGColor& c : colors) components.insert(components.end(), {c.red, c.green, c.blue, c.alpha});
  return CGGradientCreateWithColorComponents(space, components.data(), locations, colors.size());
}

namespace {

// cairo extends a pattern at both ends alike; one end's wish is met by
// adding transparent stops just beyond the other.
void paintGradient(CGContextRef context, cairo_pattern_t* pattern, const CGGradient& gradient, unsigned options) {
  bool before = options & kCGGradientDrawsBeforeStartLocation;
  bool after = options & kCGGradientDrawsAfterEndLocation;
  auto addStop = [pattern](const CGGradient::Stop& stop, double alpha) {
    cairo_pattern_add_color_stop_rgba(pattern, stop.location, stop.color.red, stop.color.green, stop.color.blue, alpha);
  };
  // Cairo keeps stops at the same location in the order they were added, so the transparent twin
  // has to go in before the real first stop. Padding then spreads alpha 0 before the start, while
  // the colour begins sharply at its own location.
  if (after && !before && !gradient.stops.empty()) addStop(gradient.stops.front(), 0);
  for (const auto& stop : gradient.stops) addStop(stop, stop.color.alpha);
  // The mirror case: added last, the twin lies outside the final stop and is what gets padded past
  // the end.
  if (before && !after && !gradient.stops.empty()) addStop(gradient.stops.back(), 0);
  cairo_pattern_set_extend(pattern, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  cairo_t* cr = context->cairo();
  cairo_save(cr);
  cairo_set_source(cr, pattern);
  // The context's alpha multiplies that of the stops: 0.5 on a stop of 0.5 paints at 0.25.
  cairo_paint_with_alpha(cr, context->state().alpha);
  cairo_restore(cr);
}

}  // namespace

void CGContextDrawLinearGradient(CGContextRef context, const CGGradientRef& gradient, CGPoint start, CGPoint end,
                                 unsigned options) {
  if (!context || !gradient) return;
  cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  paintGradient(context, pattern, *gradient, options);
  // Drops the reference from creation; cairo holds its own while the pattern is a source.
  cairo_pattern_destroy(pattern);
}

void CGContextDrawRadialGradient(CGContextRef context, const CGGradientRef& gradient, CGPoint startCenter,
                                 CGFloat startRadius, CGPoint endCenter, CGFloat endRadius, unsigned options) {
  if (!context || !gradient) return;
  cairo_pattern_t* pattern =
      cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius, endCenter.x, endCenter.y, endRadius);
  paintGradient(context, pattern, *gradient, options);
  cairo_pattern_destroy(pattern);
}
