/*
 * Checks that a view's snapshot keeps the picture of the view and its subview from the moment it
 * was taken. The original is changed afterwards, both are shown in one window, and pixels are read
 * from the rendered bitmap.
 */
#include <gtest/gtest.h>

#include "platform/graphics/CGContext.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "tests/platform/ui/Pixels.h"


TEST(SnapshotView, ShowsThePixelsTheViewHadAndNoLaterChange) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 100, 100));
  window->setBackgroundColor(UIColor::whiteColor());
  auto card = std::make_shared<UIView>(CGRectMake(10, 10, 40, 20));
  card->setBackgroundColor(UIColor::redColor());
  auto badge = std::make_shared<UIView>(CGRectMake(20, 0, 20, 20));
  badge->setBackgroundColor(UIColor::blueColor());
  card->addSubview(badge);
  window->addSubview(card);

  auto snapshot = card->snapshotViewAfterScreenUpdates(true);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->bounds().size, CGSizeMake(40, 20));
  card->setBackgroundColor(UIColor::greenColor());
  badge->removeFromSuperview();
  snapshot->setFrame(CGRectMake(50, 60, 40, 20));
  window->addSubview(snapshot);

  RGBABitmap bitmap = window->renderBitmap(1);
  // With its origin at (50, 60), the snapshot's pixel (55, 70) is (5, 10) in the card, left of the
  // badge, and (85, 70) is (35, 10), on it.
  EXPECT_EQ(bitmap.pixelAt(55, 70), rgb(255, 0, 0));
  EXPECT_EQ(bitmap.pixelAt(85, 70), rgb(0, 0, 255));
  EXPECT_EQ(bitmap.pixelAt(15, 20), rgb(0, 255, 0)) << "the original goes on as it is now";
  EXPECT_EQ(bitmap.pixelAt(55, 85), rgb(255, 255, 255));
}
