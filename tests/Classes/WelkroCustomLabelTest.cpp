/*
 * Draws labels into an offscreen bitmap and counts dark pixels to tell whether glyphs or a
 * background were painted. A plain UILabel serves as the control for the custom label, which is
 * expected to paint its background but none of its text. The other tests pin the label's spacing
 * defaults and its fixed attributed height.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Classes/WelkroCustomLabel.h"
#include "platform/graphics/RGBABitmap.h"
#include "platform/ui/UIGraphicsImageContext.h"

namespace {

// The label drawn over white; dark pixels are glyphs.
std::size_t darkPixels(UILabel& label) {
  const CGSize size = label.bounds().size;
  // Scale 1 makes one point one pixel, so a 200 by 40 label gives 8000 pixels to count.
  UIGraphicsBeginImageContextWithOptions(size, true, 1);
  // White goes in first, so that only what the label itself paints can count as dark.
  CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 1, 1, 1, 1);
  CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, size.width, size.height));
  label.renderInContext(UIGraphicsGetCurrentContext());
  UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  // All three channels must be under 128, which leaves out the light edge pixels of antialiased
  // glyphs.
  return RGBABitmap::fromCairoSurface(image->cairoSurface()).countPixels([](const RGBAPixel& p) {
    return p.red < 128 && p.green < 128 && p.blue < 128;
  });
}

TEST(WelkroCustomLabel, SpacingStartsAtOneAndAHalfAndFourInCode) {
  auto made = std::make_shared<WelkroCustomLabel>(CGRectMake(0, 0, 100, 20));
  EXPECT_EQ(made->characterSpacing(), 1.5);
  EXPECT_EQ(made->linesSpacing(), 4);
  // Without a frame the spacings stay at zero; only the constructor taking a frame sets 1.5 and 4.
  auto unarchived = std::make_shared<WelkroCustomLabel>();
  EXPECT_EQ(unarchived->characterSpacing(), 0);
  EXPECT_EQ(unarchived->linesSpacing(), 0);
  made->setCharacterSpacing(3.25);
  made->setLinesSpacing(-2);
  EXPECT_EQ(made->characterSpacing(), 3.25);
  EXPECT_EQ(made->linesSpacing(), -2);
}

TEST(WelkroCustomLabel, ShowsNoGlyphsOfItsText) {
  auto plain = std::make_shared<UILabel>(CGRectMake(0, 0, 200, 40));
  auto spaced = std::make_shared<WelkroCustomLabel>(CGRectMake(0, 0, 200, 40));
  // The cast gives both list elements one type, which the braced list needs to be deduced.
  for (UILabel* label : {plain.get(), static_cast<UILabel*>(spaced.get())}) {
    label->setFont(UIFont::boldSystemFontOfSize(24));
    label->setText("Spaced 文字");
  }
  // The control: it proves that the font, text and counting give dark pixels at all, without which
  // the zero below would mean nothing.
  ASSERT_GT(darkPixels(*plain), 50u) << "a plain label shows the text";
  EXPECT_EQ(darkPixels(*spaced), 0u);

  spaced->setBackgroundColor(UIColor::blackColor());
  EXPECT_EQ(darkPixels(*spaced), 200u * 40) << "its background is drawn";
}

TEST(WelkroCustomLabel, AttributedHeightIsAlwaysOne) {
  auto label = std::make_shared<WelkroCustomLabel>(CGRectMake(0, 0, 100, 20));
  label->setText("text");
  for (std::int32_t value : {0, 1, -7, 100000}) EXPECT_EQ(label->getAttributedStringHeightWidthValue(value), 1) << value;
}

}  // namespace
