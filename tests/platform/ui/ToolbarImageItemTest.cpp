/*
 * Checks the colour and shape of a toolbar item made from an image. A white square goes into an
 * item on a red-tinted toolbar, and the item's view is rendered by itself, enabled and then
 * disabled, so that its pixels can be read.
 */
#include <gtest/gtest.h>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/RGBABitmap.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIGraphicsImageContext.h"
#include "platform/ui/UIToolbar.h"

namespace {

// Opaque white at scale 1, so any pure red in the result has to come from the tint.
UIImagePtr square(CGFloat side) {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(side, side), false, 1);
  CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 1, 1, 1, 1);
  CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, side, side));
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

TEST(ToolbarImageItemTest, AnImageItemShowsItsShapeInTheTintOrGreyedWhenDisabled) {
  auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 0, 100, 44));
  toolbar->setTintColor(UIColor::redColor());
  auto item = UIBarButtonItem::itemWithImage(square(12), UIBarButtonItemStylePlain, nullptr, nullptr);
  toolbar->setItems({item});
  toolbar->layoutIfNeeded();
  auto shown = toolbar->viewForItem(item.get());
  ASSERT_NE(shown, nullptr);
  EXPECT_GE(shown->frame().size.width, 12);
  struct Case {
    bool enabled;
    bool red;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    item->setEnabled(c.enabled);
    toolbar->layoutIfNeeded();
    // Asked for again after the layout, so the check holds even if the toolbar made a new view.
    shown = toolbar->viewForItem(item.get());
    // The context starts out transparent, so alpha tells the square in the middle from the bare
    // space at (1, 1).
    UIGraphicsBeginImageContextWithOptions(shown->bounds().size, false, 1);
    shown->renderInContext(UIGraphicsGetCurrentContext());
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    RGBABitmap bitmap = RGBABitmap::fromCairoSurface(image->cairoSurface());
    const CGSize size = shown->bounds().size;
    RGBAPixel middle = bitmap.pixelAt(static_cast<int>(size.width / 2), static_cast<int>(size.height / 2));
    EXPECT_EQ(middle.alpha, 255) << c.enabled;
    EXPECT_EQ(middle.red == 255 && middle.green == 0, c.red) << c.enabled;
    EXPECT_EQ(bitmap.pixelAt(1, 1).alpha, 0) << c.enabled;
  }
}

}  // namespace
