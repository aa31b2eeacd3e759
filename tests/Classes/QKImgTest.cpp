/*
 * Checks the two ways of resizing a picture: one stretches to an exact size, the other narrows to
 * a width and keeps the proportions. The pictures are drawn in memory with a red and a blue half,
 * so reading single pixels back shows whether the content was stretched along with the size. Sizes
 * that cannot be drawn and missing pictures must give null.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Classes/QKImg.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/RGBABitmap.h"
#include "platform/ui/UIGraphicsImageContext.h"

namespace {

// A picture whose left half is red and right half blue.
UIImagePtr halvedPicture(CGFloat width, CGFloat height) {
  // Scale 1 makes one point one pixel, so sizes and pixel positions agree. The image has to be
  // taken before the context is ended.
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), false, 1);
  CGContextRef context = UIGraphicsGetCurrentContext();
  CGContextSetRGBFillColor(context, 1, 0, 0, 1);
  CGContextFillRect(context, CGRectMake(0, 0, width / 2, height));
  CGContextSetRGBFillColor(context, 0, 0, 1, 1);
  CGContextFillRect(context, CGRectMake(width / 2, 0, width / 2, height));
  UIImagePtr picture = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return picture;
}

RGBABitmap pixelsOf(const UIImagePtr& image) { return RGBABitmap::fromCairoSurface(image->cairoSurface()); }

TEST(QKImg, ScaleStretchesThePictureToExactlyTheSize) {
  auto scaled = QKImg::scale(halvedPicture(100, 10), CGSizeMake(20, 60));
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->size().width, 20);
  EXPECT_EQ(scaled->size().height, 60);
  EXPECT_EQ(scaled->scale(), 1);
  const RGBABitmap pixels = pixelsOf(scaled);
  // The halves meet at x = 10 after scaling, where colours may blend, so the samples lie well to
  // either side. Row 55 exists only if the height was stretched from 10 to 60.
  EXPECT_GT(pixels.pixelAt(2, 55).red, 200);
  EXPECT_LT(pixels.pixelAt(2, 55).blue, 50);
  EXPECT_GT(pixels.pixelAt(17, 5).blue, 200);
  EXPECT_LT(pixels.pixelAt(17, 5).red, 50);
}

TEST(QKImg, ScaleRefusesWhatCannotBeDrawn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(QKImg::scale(nullptr, CGSizeMake(10, 10)));
  // The last size is finite and positive, yet at four bytes a pixel it would need 40 GB.
  const CGSize sizes[] = {{0, 10}, {10, 0}, {-5, 5}, {nan, 5}, {5, infinity}, {100000, 100000}};
  auto picture = halvedPicture(10, 10);
  for (const CGSize& size : sizes) {
    EXPECT_FALSE(QKImg::scale(picture, size)) << size.width << " x " << size.height;
  }
}

TEST(QKImg, ScaleZoomNarrowsOnlyWiderPictures) {
  auto wide = halvedPicture(640, 480);
  auto narrowed = QKImg::scaleZoom(wide, CGSizeMake(320, 9999));
  ASSERT_TRUE(narrowed);
  EXPECT_EQ(narrowed->size().width, 320) << "the height of the size is not used";
  EXPECT_EQ(narrowed->size().height, 240);

  auto odd = QKImg::scaleZoom(halvedPicture(300, 200), CGSizeMake(100, 1));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->size().width, 100);
  // 200 * 100 / 300 is 66.67; the tolerance admits 67 but not 66.
  EXPECT_NEAR(odd->size().height, 66.67, 0.34) << "a whole number of pixels";

  auto small = halvedPicture(200, 100);
  EXPECT_EQ(QKImg::scaleZoom(small, CGSizeMake(320, 10)), small) << "the same picture object";
  EXPECT_EQ(QKImg::scaleZoom(small, CGSizeMake(200, 10)), small) << "as wide as the size";
  EXPECT_FALSE(QKImg::scaleZoom(nullptr, CGSizeMake(320, 10)));
}

}  // namespace
