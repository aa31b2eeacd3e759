/*
 * Rectangle arithmetic, plus the text forms of points, sizes and rectangles. Negative sizes are
 * normalised by CGRectStandardize, which the edge getters call, so the union, intersection and
 * containment tests built on them accept either orientation. "No rectangle" is marked by an origin
 * x of plus infinity; those operations test for it before they compare edges. Parsing collects the
 * numbers in a text and ignores its punctuation.
 */
#include "platform/graphics/CGGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/foundation/POSIXNumbers.h"

const CGRect CGRectNull{{std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()},
                        {0, 0}};
// Starting at minus half the largest double keeps origin plus size finite: the far edge is max /
// 2.
const CGRect CGRectInfinite{{-std::numeric_limits<CGFloat>::max() / 2, -std::numeric_limits<CGFloat>::max() / 2},
                            {std::numeric_limits<CGFloat>::max(), std::numeric_limits<CGFloat>::max()}};

bool CGRectEqualToRect(CGRect a, CGRect b) {
  // Null rectangles are equal whatever their sizes or y.
  if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectIsNull(a) && CGRectIsNull(b);
  return CGRectStandardize(a) == CGRectStandardize(b);
}

CGRect CGRectStandardize(CGRect rect) {
  // An x of 10 with width -4 becomes x 6 with width 4, the same area.
  if (rect.size.width < 0) {
    rect.origin.x += rect.size.width;
    rect.size.width = -rect.size.width;
  }
  if (rect.size.height < 0) {
    rect.origin.y += rect.size.height;
    rect.size.height = -rect.size.height;
  }
  return rect;
}

CGFloat CGRectGetMinX(CGRect r) { return CGRectStandardize(r).origin.x; }
CGFloat CGRectGetMinY(CGRect r) { return CGRectStandardize(r).origin.y; }
CGFloat CGRectGetMaxX(CGRect r) { r = CGRectStandardize(r); return r.origin.x + r.size.width; }
CGFloat CGRectGetMaxY(CGRect r) { r = CGRectStandardize(r); return r.origin.y + r.size.height; }
CGFloat CGRectGetMidX(CGRect r) { r = CGRectStandardize(r); return r.origin.x + r.size.width / 2; }
CGFloat CGRectGetMidY(CGRect r) { r = CGRectStandardize(r); return r.origin.y + r.size.height / 2; }
CGFloat CGRectGetWidth(CGRect r) { return std::fabs(r.size.width); }
CGFloat CGRectGetHeight(CGRect r) { return std::fabs(r.size.height); }

bool CGRectIsNull(CGRect r) { return std::isinf(r.origin.x) && r.origin.x > 0; }
bool CGRectIsEmpty(CGRect r) { return CGRectIsNull(r) || r.size.width == 0 || r.size.height == 0; }
bool CGRectIsInfinite(CGRect r) { return r == CGRectInfinite; }

CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy) {
  if (CGRectIsNull(r)) return r;
  r = CGRectStandardize(r);
  r.origin.x += dx;
  r.origin.y += dy;
  r.size.width -= 2 * dx;
  r.size.height -= 2 * dy;
  // A width of 10 inset by 6 would be -2 and gives null; inset by 5 it leaves a zero width, which
  // is empty yet not null. Negative insets grow the rectangle.
  if (r.size.width < 0 || r.size.height < 0) return CGRectNull;
  return r;
}

CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy) {
  if (CGRectIsNull(r)) return r;
  r = CGRectStandardize(r);
  r.origin.x += dx;
  r.origin.y += dy;
  return r;
}

CGRect CGRectIntegral(CGRect r) {
  if (CGRectIsNull(r)) return r;
  r = CGRectStandardize(r);
  // Corners are rounded outwards, not the size: x 1.5 with width 2 spans 1.5 to 3.5 and becomes 1
  // to 4, width 3.
  CGFloat minX = std::floor(r.origin.x), minY = std::floor(r.origin.y);
  CGFloat maxX = std::ceil(r.origin.x + r.size.width), maxY = std::ceil(r.origin.y + r.size.height);
  return {{minX, minY}, {maxX - minX, maxY - minY}};
}

CGRect CGRectUnion(CGRect a, CGRect b) {
  // Null adds nothing, but an empty rectangle that isn't null still stretches the union to its
  // position.
  if (CGRectIsNull(a)) return CGRectStandardize(b);
  if (CGRectIsNull(b)) return CGRectStandardize(a);
  CGFloat minX = std::min(CGRectGetMinX(a), CGRectGetMinX(b));
  CGFloat minY = std::min(CGRectGetMinY(a), CGRectGetMinY(b));
  CGFloat maxX = std::max(CGRectGetMaxX(a), CGRectGetMaxX(b));
  CGFloat maxY = std::max(CGRectGetMaxY(a), CGRectGetMaxY(b));
  return {{minX, minY}, {maxX - minX, maxY - minY}};
}

CGRect CGRectIntersection(CGRect a, CGRect b) {
  if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
  CGFloat minX = std::max(CGRectGetMinX(a), CGRectGetMinX(b));
  CGFloat minY = std::max(CGRectGetMinY(a), CGRectGetMinY(b));
  CGFloat maxX = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b));
  CGFloat maxY = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
  // The comparison is strict: rectangles sharing an edge, such as 0 to 10 and 10 to 20, give a
  // zero-width result rather than null, which CGRectIntersectsRect then rejects.
  if (maxX < minX || maxY < minY) return CGRectNull;
  return {{minX, minY}, {maxX - minX, maxY - minY}};
}

void CGRectDivide(CGRect rect, CGRect* slice, CGRect* remainder, CGFloat amount, CGRectEdge edge) {
  rect = CGRectStandardize(rect);
  bool horizontal = edge == CGRectMinXEdge || edge == CGRectMaxXEdge;
  CGFloat extent = horizontal ? rect.size.width : rect.size.height;
  // clamp needs a non-negative extent, which standardizing ensures. Asking 150 of a width of 100
  // gives the whole rectangle as slice and an empty remainder.
  amount = std::clamp(amount, CGFloat(0), extent);
  CGRect s = rect, r = rect;
  switch (edge) {
    case CGRectMinXEdge:
      s.size.width = amount;
      r.origin.x += amount;
      r.size.width -= amount;
      break;
    // Width 100 with amount 30: the slice starts 70 in, and the remainder keeps its origin with
    // width 70.
    case CGRectMaxXEdge:
      s.origin.x += extent - amount;
      s.size.width = amount;
      r.size.width -= amount;
      break;
    case CGRectMinYEdge:
      s.size.height = amount;
      r.origin.y += amount;
      r.size.height -= amount;
      break;
    case CGRectMaxYEdge:
      s.origin.y += extent - amount;
      s.size.height = amount;
      r.size.height -= amount;
      break;
  }
  if (slice) *slice = s;
  if (remainder) *remainder = r;
}

bool CGRectContainsPoint(CGRect r, CGPoint p) {
  if (CGRectIsNull(r)) return false;
  return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) && p.y < CGRectGetMaxY(r);
}

bool CGRectContainsRect(CGRect outer, CGRect inner) {
  if (CGRectIsNull(outer) || CGRectIsNull(inner)) return false;
  // Here shared edges count as inside, so a rectangle contains itself.
  return CGRectGetMinX(inner) >= CGRectGetMinX(outer) && CGRectGetMinY(inner) >= CGRectGetMinY(outer) &&
         CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

bool CGRectIntersectsRect(CGRect a, CGRect b) {
  CGRect i = CGRectIntersection(a, b);
  return !CGRectIsNull(i) && i.size.width > 0 && i.size.height > 0;
}

namespace {

// %g keeps six significant digits, so 0.1234567 is written as 0.123457.
std::string number(CGFloat value) { return formatDoublePOSIX("%g", value); }

// The numbers of a "{...}" text in order, ignoring braces, commas and spaces.
std::vector<CGFloat> numbersIn(const std::string& text) {
  std::vector<CGFloat> values;
  const char* p = text.c_str();
  while (*p) {
    char* end = nullptr;
    double v = strtodPOSIX(p, &end);
    // An unmoved end means no number starts here, so one character is skipped; either way p
    // advances and the loop ends.
    if (end != p) {
      values.push_back(v);
      p = end;
    } else {
      ++p;
    }
  }
  return values;
}

}  // namespace

std::string NSStringFromCGPoint(CGPoint p) { return "{" + number(p.x) + ", " + number(p.y) + "}"; }
std::string NSStringFromCGSize(CGSize s) { return "{" + number(s.width) + ", " + number(s.height) + "}"; }
std::string NSStringFromCGRect(CGRect r) {
  return "{" + NSStringFromCGPoint(r.origin) + ", " + NSStringFromCGSize(r.size) + "}";
}

CGPoint CGPointFromString(const std::string& text) {
  auto v = numbersIn(text);
  // Surplus numbers are ignored: a rectangle's text gives its origin.
  return v.size() >= 2 ? CGPoint{v[0], v[1]} : CGPointZero;
}
CGSize CGSizeFromString(const std::string& text) {
  auto v = numbersIn(text);
  return v.size() >= 2 ? CGSize{v[0], v[1]} : CGSizeZero;
}
CGRect CGRectFromString(const std::string& text) {
  auto v = numbersIn(text);
  // Fewer than four numbers give CGRectZero, with no partial result.
  return v.size() >= 4 ? CGRectMake(v[0], v[1], v[2], v[3]) : CGRectZero;
}
