/*
 * Checks the main screen's geometry and the boxing of values, without a window or view. The first
 * test changes shared state, the screen's size and the application's status bar, so it reads both
 * beforehand and puts them back at the end. The second boxes points, sizes, rectangles, insets and
 * a custom struct, then reads them back with matching and mismatching types or sizes.
 */
#include <gtest/gtest.h>

#include "platform/graphics/NSValue.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "tests/support/ui/MainScreen.h"

namespace {

TEST(MainScreen, PhoneSizedAndConfigurable) {
  auto screen = UIScreen::mainScreen();
  const CGRect original = screen->bounds();
  EXPECT_EQ(screen->scale(), 2);
  EXPECT_EQ(original.origin, CGPointZero);

  setMainScreenSize(CGSizeMake(320, 480));
  EXPECT_EQ(screen->bounds(), CGRectMake(0, 0, 320, 480));
  setMainScreenSize(CGSizeMake(0, 100));  // refused
  setMainScreenScale(-1);                 // refused
  EXPECT_EQ(screen->bounds(), CGRectMake(0, 0, 320, 480));
  EXPECT_EQ(screen->scale(), 2);

  auto application = UIApplication::sharedApplication();
  const bool hidden = application->isStatusBarHidden();
  application->setStatusBarHidden(false);
  // The status bar takes 20 points from the top, so the origin's y becomes 20 and the height 480 -
  // 20 = 460.
  EXPECT_EQ(screen->applicationFrame(), CGRectMake(0, 20, 320, 460));
  application->setStatusBarHidden(true);
  EXPECT_EQ(screen->applicationFrame(), CGRectMake(0, 0, 320, 480));
  // EXPECT checks do not return on failure, so the state is put back even when one above has
  // failed.
  application->setStatusBarHidden(hidden);
  setMainScreenSize(original.size);
}

TEST(BoxedValues, KeepTheirTypeAndCompareByValue) {
  auto point = NSValue::valueWithCGPoint(CGPointMake(1, 2));
  EXPECT_EQ(point->CGPointValue(), CGPointMake(1, 2));
  EXPECT_EQ(point->CGSizeValue(), CGSizeZero) << "another type reads as zero";
  EXPECT_TRUE(point->isEqual(NSValue::valueWithCGPoint(CGPointMake(1, 2)).get()));
  EXPECT_FALSE(point->isEqual(NSValue::valueWithCGSize(CGSizeMake(1, 2)).get()));
  EXPECT_EQ(point->description(), "NSPoint: {1, 2}");
  EXPECT_EQ(NSValue::valueWithCGRect(CGRectMake(1, 2, 3, 4))->CGRectValue(), CGRectMake(1, 2, 3, 4));
  EXPECT_EQ(NSValue::valueWithUIEdgeInsets(UIEdgeInsetsMake(64, 0, 50, 0))->UIEdgeInsetsValue(),
            UIEdgeInsetsMake(64, 0, 50, 0));

  struct Pair {
    double width, height;
    unsigned long long flags;
  };
  Pair pair{320, 50, 1};
  auto boxed = NSValue::valueWith(pair, "{Pair={CGSize=dd}Q}");
  Pair out{};
  EXPECT_TRUE(boxed->getValue(&out, sizeof out));
  // flags is the last field, so finding its 1 shows that the copy went past the two doubles.
  EXPECT_EQ(out.flags, 1u);
  EXPECT_FALSE(boxed->getValue(&out, sizeof out - 1)) << "the size must match";
  EXPECT_EQ(boxed->objCType(), "{Pair={CGSize=dd}Q}");
}

}  // namespace
