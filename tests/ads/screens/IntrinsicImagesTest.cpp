/*
 * Checks that the built-in button images come out at the right size for the screen's density, that
 * the shared instance hands out the same image each time, and that text which is no base64 gives
 * no image.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVDevice.h"
#include "ads/screens/ORVIntrinsicImages.h"

namespace {

TEST(IntrinsicImages, ImagesHaveTheirPointSizesAtTheScreenDensity) {
  auto images = ORVIntrinsicImages::sharedInstance();
  double density = ORVDevice::screenDensity();
  struct {
    const char* name;
    UIImagePtr image;
    CGFloat points;
  } cases[] = {{"back", images->browserBackButton(), 27},
               {"forward", images->browserForwardButton(), 27},
               {"close", images->closeButton(), 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.image);
    EXPECT_EQ(c.image->scale(), density);
    // The artwork of the screen's density: small at 1, large otherwise.
    CGFloat pixels = c.points * (density == 1.0 ? 1 : 2);
    // For "back" at density 2, 54 pixels give 27 points; at density 1, 27 pixels do. At density 3
    // the large artwork gives 18.
    EXPECT_DOUBLE_EQ(c.image->size().width, pixels / density);
    EXPECT_DOUBLE_EQ(c.image->size().height, pixels / density);
  }
  EXPECT_EQ(images->closeButton(), images->closeButton());
  EXPECT_EQ(ORVIntrinsicImages::sharedInstance(), images);
}

TEST(IntrinsicImages, TheArtworkFollowsTheDensity) {
  const char* chosen = ORVIntrinsicImages::chooseImageOrDoubleDensityImage("single", "double");
  EXPECT_STREQ(chosen, ORVDevice::screenDensity() == 1.0 ? "single" : "double");
  EXPECT_FALSE(ORVIntrinsicImages::createImageFromEncoding("not base64!"));
}

}  // namespace
