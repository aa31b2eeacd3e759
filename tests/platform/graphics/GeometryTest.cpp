#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIGeometry.h"

TEST(GeometryTest, RectangleHelpersWorkOnStandardizedRects) {
  CGRect flipped = CGRectMake(10, 20, -10, -20);
  EXPECT_EQ(CGRectStandardize(flipped), CGRectMake(0, 0, 10, 20));
  EXPECT_EQ(CGRectGetMaxX(flipped), 10);
  EXPECT_EQ(CGRectGetMidY(flipped), 10);
  EXPECT_TRUE(CGRectEqualToRect(flipped, CGRectMake(0, 0, 10, 20)));
  EXPECT_EQ(CGRectInset(CGRectMake(0, 0, 10, 10), 2, 3), CGRectMake(2, 3, 6, 4));
  EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectMake(0, 0, 10, 10), 6, 0)));
  EXPECT_EQ(CGRectOffset(CGRectMake(1, 2, 3, 4), 10, 20), CGRectMake(11, 22, 3, 4));
  EXPECT_EQ(CGRectIntegral(CGRectMake(0.5, 0.5, 1, 1)), CGRectMake(0, 0, 2, 2));
}

TEST(GeometryTest, UnionIntersectionAndContainment) {
  CGRect a = CGRectMake(0, 0, 10, 10), b = CGRectMake(5, 5, 10, 10), far = CGRectMake(20, 20, 1, 1);
  EXPECT_EQ(CGRectUnion(a, b), CGRectMake(0, 0, 15, 15));
  EXPECT_EQ(CGRectUnion(CGRectNull, b), b);
  EXPECT_EQ(CGRectIntersection(a, b), CGRectMake(5, 5, 5, 5));
  EXPECT_TRUE(CGRectIsNull(CGRectIntersection(a, far)));
  EXPECT_TRUE(CGRectIntersectsRect(a, b));
  EXPECT_FALSE(CGRectIntersectsRect(a, CGRectMake(10, 0, 5, 5)));  // touching edges only
  // Half-open: the far edges are outside.
  EXPECT_TRUE(CGRectContainsPoint(a, {0, 0}));
  EXPECT_FALSE(CGRectContainsPoint(a, {10, 5}));
  EXPECT_TRUE(CGRectContainsRect(a, CGRectMake(2, 2, 8, 8)));
  EXPECT_FALSE(CGRectContainsRect(a, b));
  CGRect slice, remainder;
  CGRectDivide(a, &slice, &remainder, 3, CGRectMaxYEdge);
  EXPECT_EQ(slice, CGRectMake(0, 7, 10, 3));
  EXPECT_EQ(remainder, CGRectMake(0, 0, 10, 7));
}

TEST(GeometryTest, TextFormsRoundTrip) {
  CGRect r = CGRectMake(1.5, -2, 320, 480);
  EXPECT_EQ(NSStringFromCGRect(r), "{{1.5, -2}, {320, 480}}");
  EXPECT_EQ(CGRectFromString(NSStringFromCGRect(r)), r);
  EXPECT_EQ(CGSizeFromString("{3, 4}"), CGSizeMake(3, 4));
  EXPECT_EQ(CGPointFromString("nonsense"), CGPointZero);
  EXPECT_EQ(NSStringFromUIEdgeInsets(UIEdgeInsetsMake(64, 0, 50, 0)), "{64, 0, 50, 0}");
  EXPECT_EQ(UIEdgeInsetsInsetRect(CGRectMake(0, 0, 320, 480), UIEdgeInsetsMake(64, 10, 50, 0)),
            CGRectMake(10, 64, 310, 366));
}

TEST(GeometryTest, TransformsComposeInApplicationOrder) {
  // Scale first, then translate.
  CGAffineTransform t =
      CGAffineTransformConcat(CGAffineTransformMakeScale(2, 3), CGAffineTransformMakeTranslation(10, 20));
  EXPECT_EQ(CGPointApplyAffineTransform({1, 1}, t), CGPointMake(12, 23));
  // Translate applies its translation before the existing transform.
  EXPECT_EQ(CGAffineTransformTranslate(CGAffineTransformMakeScale(2, 2), 5, 0), CGAffineTransformMake(2, 0, 0, 2, 10, 0));
  CGPoint turned = CGPointApplyAffineTransform({1, 0}, CGAffineTransformMakeRotation(M_PI / 2));
  EXPECT_NEAR(turned.x, 0, 1e-12);
  EXPECT_NEAR(turned.y, 1, 1e-12);
  CGAffineTransform back = CGAffineTransformConcat(t, CGAffineTransformInvert(t));
  EXPECT_NEAR(back.a, 1, 1e-12);
  EXPECT_NEAR(back.tx, 0, 1e-12);
  EXPECT_EQ(CGAffineTransformInvert(CGAffineTransformMakeScale(0, 1)), CGAffineTransformMakeScale(0, 1));
  EXPECT_EQ(CGRectApplyAffineTransform(CGRectMake(-1, -1, 2, 2), CGAffineTransformMakeScale(1.5, 1.5)),
            CGRectMake(-1.5, -1.5, 3, 3));
}
