/*
 * Builds, combines and inverts 2D affine matrices and maps points, sizes and rectangles through
 * them. Concat carries the order rule for the translate, scale and rotate helpers, which pass
 * their new matrix as its first argument. Rectangles go through the point mapping corner by
 * corner. Everything works on values, so no call changes its caller's arguments.
 */
#include "platform/graphics/CGAffineTransform.h"

#include <algorithm>
#include <cmath>

CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }
CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle) {
  CGFloat s = std::sin(angle), c = std::cos(angle);
  return {c, s, -s, c, 0, 0};
}

CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2) {
  return {t1.a * t2.a + t1.b * t2.c,
          t1.a * t2.b + t1.b * t2.d,
          t1.c * t2.a + t1.d * t2.c,
          t1.c * t2.b + t1.d * t2.d,
          t1.tx * t2.a + t1.ty * t2.c + t2.tx,
          t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// With t a scale by 2, translating by (5, 0) gives tx = 5 * 2 = 10: the shift is measured in t's
// own units.
CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty) {
  return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}
CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy) {
  return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}
CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle) {
  return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}

CGAffineTransform CGAffineTransformInvert(CGAffineTransform t) {
  CGFloat det = t.a * t.d - t.b * t.c;
  // A zero scale on either axis lands here, before the divisions by det.
  if (det == 0) return t;
  return {t.d / det,
          -t.b / det,
          -t.c / det,
          t.a / det,
          (t.c * t.ty - t.d * t.tx) / det,
          (t.b * t.tx - t.a * t.ty) / det};
}

CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t) {
  return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

// Sizes skip tx and ty, and a rotation can make them negative.
CGSize CGSizeApplyAffineTransform(CGSize s, CGAffineTransform t) {
  return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}

CGRect CGRectApplyAffineTransform(CGRect rect, CGAffineTransform t) {
  if (CGRectIsNull(rect)) return rect;
  rect = CGRectStandardize(rect);
  CGPoint corners[4] = {
      CGPointApplyAffineTransform(rect.origin, t),
      CGPointApplyAffineTransform({CGRectGetMaxX(rect), rect.origin.y}, t),
      CGPointApplyAffineTransform({rect.origin.x, CGRectGetMaxY(rect)}, t),
      CGPointApplyAffineTransform({CGRectGetMaxX(rect), CGRectGetMaxY(rect)}, t),
  };
  // After a rotation another corner may be the extreme: a 10 by 20 rectangle at the origin, turned
  // a quarter, spans x from -20 to 0.
  CGFloat minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const CGPoint& p : corners) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return {{minX, minY}, {maxX - minX, maxY - minY}};
}

CGAffineTransform CGAffineTransformInterpolate(CGAffineTransform from, CGAffineTransform to, CGFloat f) {
  // A fraction of 0 gives x, and values outside 0 to 1 extrapolate.
  auto mix = [f](CGFloat x, CGFloat y) { return x + (y - x) * f; };
  return {mix(from.a, to.a), mix(from.b, to.b), mix(from.c, to.c),
          mix(from.d, to.d), mix(from.tx, to.tx), mix(from.ty, to.ty)};
}
