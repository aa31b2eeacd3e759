/*
 * Checks the drawing calls by reading back single pixels of images made in memory, with no window
 * involved. Most tests go through drawImage, which opens a bitmap context, runs the test's drawing
 * and closes the context again, and then look at pixels through pixelOf. The open contexts form a
 * stack shared by the whole process, so a test has to close what it opens. The last test goes
 * through files instead, and depends on an environment variable and on the cache of named images.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/graphics/CGGradient.h"
#include "platform/graphics/RGBABitmap.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIGraphicsImageContext.h"
#include "tests/support/TemporaryHome.h"

namespace {

// x and y count pixels, not points: an image of 2 x 1 points at scale 2 can be read up to (3, 1).
// The surface is converted anew on each call, so a loop over many pixels should convert once and
// keep the bitmap.
RGBAPixel pixelOf(const UIImagePtr& image, int x, int y) {
  RGBABitmap bitmap = RGBABitmap::fromCairoSurface(image->cairoSurface());
  return bitmap.pixelAt(x, y);
}

// Draws into a new 20 x 20 point bitmap context at scale 1 and answers the image.
template <class Draw>
UIImagePtr drawImage(CGSize size, Draw&& draw, CGFloat scale = 1) {
  // The false asks for a context that is not opaque, which is why pixels nobody painted read back
  // as kClear.
  UIGraphicsBeginImageContextWithOptions(size, false, scale);
  draw(UIGraphicsGetCurrentContext());
  // The image has to be taken before the context is ended, since afterwards the current context is
  // the one below, or none.
  UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

const RGBAPixel kRed{255, 0, 0, 255};
const RGBAPixel kClear{0, 0, 0, 0};

}  // namespace

TEST(DrawingTest, BitmapContextsStackAndAnswerImages) {
  EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
  UIGraphicsBeginImageContextWithOptions({10, 10}, false, 2);
  CGContextRef outer = UIGraphicsGetCurrentContext();
  // This opens and closes a second context while the outer one is still open, so the outer one
  // must be current again afterwards.
  UIImagePtr inner = drawImage({4, 4}, [](CGContextRef c) {
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 2, 2));
  });
  EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
  UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
  EXPECT_EQ(image->size(), CGSizeMake(10, 10));
  // 10 points at scale 2 make 20 pixels, while the size above stays in points.
  EXPECT_EQ(image->pixelWidth(), 20);
  EXPECT_EQ(pixelOf(inner, 1, 1), kRed);
  EXPECT_EQ(pixelOf(inner, 3, 3), kClear);
  // With the stack empty there is nothing to take an image from, and the answer is null.
  EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
}

TEST(DrawingTest, PathsArcsStrokesAndClipping) {
  UIImagePtr image = drawImage({40, 40}, [](CGContextRef c) {
    // The state is saved before clipping so that the restore lifts the clip; otherwise the frame
    // stroked later would lose its right half.
    CGContextSaveGState(c);
    CGContextClipToRect(c, CGRectMake(0, 0, 20, 40));
    CGContextSetFillColorWithColor(c, UIColor::redColor()->CGColor());
    // A disc from arcs, clipped to its left half.
    CGContextMoveToPoint(c, 30, 20);
    // The arc starts at angle 0, which is (20 + 10, 20), the very point moved to, so no extra line
    // joins the path. The disc spans x from 10 to 30 and the clip ends at 20, so x = 15 is painted
    // and x = 25 is not.
    CGContextAddArc(c, 20, 20, 10, 0, 2 * M_PI, 0);
    CGContextClosePath(c);
    CGContextFillPath(c);
    CGContextRestoreGState(c);
    CGContextSetStrokeColorWithColor(c, UIColor::blueColor()->CGColor());
    CGContextSetLineWidth(c, 4);
    // A stroke lies half on either side of its edge: at width 4 the left edge at x = 2 covers x
    // from 0 to 4. Pixel 1 is therefore blue and pixel 5 is untouched.
    CGContextStrokeRect(c, CGRectMake(2, 2, 36, 36));
  });
  EXPECT_EQ(pixelOf(image, 15, 20), kRed);
  EXPECT_EQ(pixelOf(image, 25, 20), kClear);  // clipped away
  EXPECT_EQ(pixelOf(image, 1, 20), (RGBAPixel{0, 0, 255, 255}));
  EXPECT_EQ(pixelOf(image, 5, 20), kClear);
}

TEST(DrawingTest, GradientsBlendBetweenStopsAndExtendAsAsked) {
  auto space = CGColorSpaceCreateDeviceRGB();
  // Four numbers make a stop: black at alpha 0, then black at alpha 0.75. Just the alpha varies,
  // so the tests below read nothing else.
  CGFloat components[] = {0, 0, 0, 0, 0, 0, 0, 0.75};
  CGFloat locations[] = {0, 1};
  auto gradient = CGGradientCreateWithColorComponents(space, components, locations, 2);
  auto radial = [&](unsigned options) {
    return drawImage({40, 40}, [&](CGContextRef c) {
      CGContextDrawRadialGradient(c, gradient, {20, 20}, 0, {20, 20}, 10, options);
    });
  };
  UIImagePtr extended = radial(kCGGradientDrawsAfterEndLocation);
  EXPECT_LT(pixelOf(extended, 20, 20).alpha, 20);
  // 0.55 x 0.75 x 255 is about 105.
  EXPECT_NEAR(pixelOf(extended, 25, 20).alpha, 105, 4);  // pixel centre 5.5 points out: 55 %
  EXPECT_NEAR(pixelOf(extended, 2, 2).alpha, 191, 2);   // beyond the end circle: the end colour
  // Without the option nothing is painted outside the end circle.
  EXPECT_EQ(pixelOf(radial(0), 2, 2).alpha, 0);

  CGFloat redToBlue[] = {1, 0, 0, 1, 0, 0, 1, 1};
  // Null locations spread the stops evenly, here to 0 and 1.
  auto linear = CGGradientCreateWithColorComponents(space, redToBlue, nullptr, 2);
  UIImagePtr image = drawImage({40, 10}, [&](CGContextRef c) {
    // Extending before the start alone makes the two ends differ: x = 2 takes the start colour, x
    // = 35 stays clear. Pixel 20 has its centre at 20.5, so it is (20.5 - 10) / 20 = 52.5 % along,
    // with red near 121, inside the tolerance.
    CGContextDrawLinearGradient(c, linear, {10, 0}, {30, 0}, kCGGradientDrawsBeforeStartLocation);
  });
  EXPECT_EQ(pixelOf(image, 2, 5), kRed);
  EXPECT_NEAR(pixelOf(image, 20, 5).red, 128, 10);
  EXPECT_EQ(pixelOf(image, 35, 5).alpha, 0);
}

TEST(DrawingTest, TextDrawsDarkPixelsOnlyInItsBox) {
  UIImagePtr image = drawImage({100, 40}, [](CGContextRef c) {
    NSStringDrawInRect("中文", CGRectMake(50, 0, 50, 40), UIFont::systemFontOfSize(20), NSLineBreakByWordWrapping,
                       NSTextAlignmentLeft, UIColor::blackColor());
  });
  RGBABitmap bitmap = RGBABitmap::fromCairoSurface(image->cairoSurface());
  int left = 0, right = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 100; ++x) {
      // Black on a clear ground leaves its coverage in alpha; the threshold passes over the faint
      // edges of the glyphs.
      if (bitmap.pixelAt(x, y).alpha > 128) (x < 50 ? left : right)++;
    }
  }
  EXPECT_EQ(left, 0);
  EXPECT_GT(right, 40);
}

TEST(DrawingTest, ImagesDecodeEncodeAndStretch) {
  UIImagePtr red = drawImage({4, 2}, [](CGContextRef c) {
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 4, 2));
  });
  auto png = UIImagePNGRepresentation(red);
  ASSERT_NE(png, nullptr);
  // The same 4 x 2 pixels read at scale 2 are 2 x 1 points.
  UIImagePtr decoded = UIImage::imageWithData(png, 2);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->size(), CGSizeMake(2, 1));
  EXPECT_EQ(pixelOf(decoded, 3, 1), kRed);
  auto jpeg = UIImageJPEGRepresentation(red, 0.9);
  ASSERT_NE(jpeg, nullptr);
  // JPEG is lossy, so the red is compared with a tolerance, unlike the PNG above.
  EXPECT_NEAR(pixelOf(UIImage::imageWithData(jpeg), 1, 1).red, 255, 8);
  // A 1 x 1 GIF whose only pixel is palette entry 0, red.
  const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                               0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                               0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  UIImagePtr fromGif = UIImage::imageWithData(NSData(gif, sizeof gif));
  ASSERT_NE(fromGif, nullptr);
  EXPECT_EQ(pixelOf(fromGif, 0, 0), kRed);
  EXPECT_EQ(UIImage::imageWithData(NSData::dataWithString("not an image")), nullptr);
  EXPECT_EQ(UIImage::imageWithData(std::shared_ptr<NSData>()), nullptr);

  // A 3 x 3 image with a blue centre: stretched with one-point caps the edges stay red.
  UIImagePtr framed = drawImage({3, 3}, [](CGContextRef c) {
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 3, 3));
    CGContextSetRGBFillColor(c, 0, 0, 1, 1);
    CGContextFillRect(c, CGRectMake(1, 1, 1, 1));
  });
  // Caps of one point leave 3 - 1 - 1 = 1 point in the middle to stretch, hence an inset of 1 on
  // all sides.
  UIImagePtr stretchable = framed->stretchableImageWithLeftCapWidth(1, 1);
  EXPECT_EQ(stretchable->capInsets(), UIEdgeInsetsMake(1, 1, 1, 1));
  UIImagePtr drawn = drawImage({30, 30}, [&](CGContextRef) { stretchable->drawInRect(CGRectMake(0, 0, 30, 30)); });
  EXPECT_EQ(pixelOf(drawn, 0, 15), kRed);
  EXPECT_EQ(pixelOf(drawn, 15, 15), (RGBAPixel{0, 0, 255, 255}));
  // The middle fills x from 1 to 29. Had the whole image been stretched tenfold, the red edge
  // would reach x = 10 and this pixel would be red.
  EXPECT_EQ(pixelOf(drawn, 2, 15).blue, 255);  // the cap is one point, not stretched
}

TEST(DrawingTest, NamedImagesComeFromTheResourcesPreferringDoubleScale) {
  TemporaryHome home;
  std::filesystem::path resources = std::filesystem::path(home.path()) / "Resources";
  std::filesystem::create_directories(resources / "DRRefresh.bundle");
  UIImagePtr dot = drawImage({2, 2}, [](CGContextRef c) { CGContextFillRect(c, CGRectMake(0, 0, 2, 2)); });
  auto png = UIImagePNGRepresentation(dot);
  ASSERT_TRUE(png->writeToFile((resources / "DRRefresh.bundle" / "arrow.png").string(), true));
  ASSERT_TRUE(png->writeToFile((resources / "bg@2x.png").string(), true));
  setenv("QUORLIN_RESOURCES", resources.c_str(), 1);
  // The cache is emptied so that names looked up earlier cannot answer for the new directory.
  UIImage::clearNamedImageCache();
  UIImagePtr arrow = UIImage::imageNamed("DRRefresh.bundle/arrow.png");
  UIImagePtr background = UIImage::imageNamed("bg");
  UIImagePtr missing = UIImage::imageNamed("missing.png");
  // Unset before the assertions, because a failing ASSERT leaves the test at once and the variable
  // would stay set for later tests.
  unsetenv("QUORLIN_RESOURCES");
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->size(), CGSizeMake(2, 2));
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->scale(), 2);
  EXPECT_EQ(background->size(), CGSizeMake(1, 1));
  EXPECT_EQ(missing, nullptr);
  // The variable is gone by now, so the same pointer can come just from the cache.
  EXPECT_EQ(UIImage::imageNamed("DRRefresh.bundle/arrow.png"), arrow);  // kept by name
  UIImage::clearNamedImageCache();
}
