/*
 * Builds colour objects whose components lie in 0...1, and compares, prints, hashes and blends
 * them. The factories end in the constructor, directly or through colorWithRed and colorWithWhite,
 * so its clamping also covers hue conversions and blends. No method here changes a colour once it
 * is made: a new alpha or a blend gives a new object.
 */
#include "platform/graphics/UIColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {
// NaN is caught first because std::clamp, whose comparisons with it are all false, would pass it
// through.
double clamp01(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }
}  // namespace

UIColor::UIColor(double red, double green, double blue, double alpha)
    : color_{clamp01(red), clamp01(green), clamp01(blue), clamp01(alpha)} {}

UIColorPtr UIColor::colorWithRed(double r, double g, double b, double a) { return std::make_shared<UIColor>(r, g, b, a); }
UIColorPtr UIColor::colorWithWhite(double w, double a) { return std::make_shared<UIColor>(w, w, w, a); }
UIColorPtr UIColor::colorWithCGColor(::CGColor c) { return std::make_shared<UIColor>(c.red, c.green, c.blue, c.alpha); }

// Picks one of six sectors of the colour circle and ramps one component within it. Hue 0.25 at
// full saturation and brightness: h = 1.5, sector 1, f = 0.5, q = 0.5, p = 0, giving 0.5, 1, 0.
UIColorPtr UIColor::colorWithHue(double hue, double saturation, double brightness, double alpha) {
  double h = clamp01(hue) * 6, s = clamp01(saturation), v = clamp01(brightness);
  // Hue 1 is the same red as hue 0; left at 6 it would index past the table's last row.
  if (h >= 6) h = 0;
  int sector = static_cast<int>(h);
  double f = h - sector, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  return colorWithRed(rgb[sector][0], rgb[sector][1], rgb[sector][2], alpha);
}

UIColorPtr UIColor::clearColor() { return colorWithWhite(0, 0); }
UIColorPtr UIColor::blackColor() { return colorWithWhite(0, 1); }
UIColorPtr UIColor::darkGrayColor() { return colorWithWhite(1.0 / 3, 1); }
UIColorPtr UIColor::lightGrayColor() { return colorWithWhite(2.0 / 3, 1); }
UIColorPtr UIColor::whiteColor() { return colorWithWhite(1, 1); }
UIColorPtr UIColor::grayColor() { return colorWithWhite(0.5, 1); }
UIColorPtr UIColor::redColor() { return colorWithRed(1, 0, 0, 1); }
UIColorPtr UIColor::greenColor() { return colorWithRed(0, 1, 0, 1); }
UIColorPtr UIColor::blueColor() { return colorWithRed(0, 0, 1, 1); }
UIColorPtr UIColor::cyanColor() { return colorWithRed(0, 1, 1, 1); }
UIColorPtr UIColor::yellowColor() { return colorWithRed(1, 1, 0, 1); }
UIColorPtr UIColor::magentaColor() { return colorWithRed(1, 0, 1, 1); }
UIColorPtr UIColor::orangeColor() { return colorWithRed(1, 0.5, 0, 1); }
UIColorPtr UIColor::purpleColor() { return colorWithRed(0.5, 0, 0.5, 1); }
UIColorPtr UIColor::brownColor() { return colorWithRed(0.6, 0.4, 0.2, 1); }
UIColorPtr UIColor::groupTableViewBackgroundColor() { return colorWithRed(0.937, 0.937, 0.957, 1); }

UIColorPtr UIColor::colorWithAlphaComponent(double alpha) const {
  return colorWithRed(color_.red, color_.green, color_.blue, alpha);
}

// Null pointers are skipped, so a caller may ask for some components alone.
bool UIColor::getRed(double* r, double* g, double* b, double* a) const {
  if (r) *r = color_.red;
  if (g) *g = color_.green;
  if (b) *b = color_.blue;
  if (a) *a = color_.alpha;
  return true;
}

// Succeeds for exact greys alone; otherwise it returns false and leaves both outputs untouched.
bool UIColor::getWhite(double* white, double* alpha) const {
  if (color_.red != color_.green || color_.green != color_.blue) return false;
  if (white) *white = color_.red;
  if (alpha) *alpha = color_.alpha;
  return true;
}

std::string UIColor::description() const {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "UIDeviceRGBColorSpace %g %g %g %g", color_.red, color_.green, color_.blue,
                color_.alpha);
  return buffer;
}

// A null or an object of another class fails the cast and compares unequal.
bool UIColor::isEqual(const NSObject* other) const {
  auto* color = dynamic_cast<const UIColor*>(other);
  return color && color->color_ == color_;
}

// The shifts make the components' places count, so that red and blue of equal strength do not hash
// alike by construction.
std::size_t UIColor::hash() const {
  std::hash<double> h;
  return h(color_.red) ^ (h(color_.green) << 1) ^ (h(color_.blue) << 2) ^ (h(color_.alpha) << 3);
}

UIColorPtr UIColorInterpolate(const UIColorPtr& from, const UIColorPtr& to, double f) {
  ::CGColor a = from ? from->CGColor() : ::CGColor{};
  ::CGColor b = to ? to->CGColor() : ::CGColor{};
  auto mix = [f](double x, double y) { return x + (y - x) * f; };
  return UIColor::colorWithRed(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), mix(a.alpha, b.alpha));
}
