#pragma once
// Affine transforms in the row-vector convention: a point (x, y) maps to
// (a*x + c*y + tx, b*x + d*y + ty). "Concat(t1, t2)" applies t1 first.

#include "platform/graphics/CGGeometry.h"

struct CGAffineTransform {
  CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  bool operator==(const CGAffineTransform&) const = default;
};

inline constexpr CGAffineTransform CGAffineTransformIdentity{};

inline CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty) {
  return {a, b, c, d, tx, ty};
}
CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty);
CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy);
// Positive angles (radians) turn from the x axis towards the y axis, which
// is clockwise on a screen whose y axis points down.
CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle);

CGAffineTransform CGAffineTransformConcat(CGAffineTransform first, CGAffineTransform second);
// These apply the new operation before `t`.
CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty);
CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy);
CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle);
// A transform that cannot be inverted is answered unchanged.
CGAffineTransform CGAffineTransformInvert(CGAffineTransform t);

inline bool CGAffineTransformIsIdentity(CGAffineTransform t) { return t == CGAffineTransformIdentity; }
inline bool CGAffineTransformEqualToTransform(CGAffineTransform a, CGAffineTransform b) { return a == b; }

CGPoint CGPointApplyAffineTransform(CGPoint point, CGAffineTransform t);
CGSize CGSizeApplyAffineTransform(CGSize size, CGAffineTransform t);
// The bounding box of the transformed corners.
CGRect CGRectApplyAffineTransform(CGRect rect, CGAffineTransform t);

// Component-wise blend, for animating from one transform to another.
CGAffineTransform CGAffineTransformInterpolate(CGAffineTransform from, CGAffineTransform to, CGFloat fraction);
