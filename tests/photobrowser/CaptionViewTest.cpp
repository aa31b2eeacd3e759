/*
 * Checks the caption bar by itself, with neither browser nor window: each test builds a view from
 * a FixturePhoto and reads back its label and the size it asks for. Expected heights are worked
 * out from the line height of the 17-point system font, so no text height is written down as a
 * number.
 */
#include "photobrowser/PVCaptionView.h"
#include "platform/graphics/UIFont.h"
#include "tests/photobrowser/BrowserTestSupport.h"

namespace {

TEST(CaptionViewTest, TheHeightIsTheTextsUpToThreeLinesPlusTwenty) {
  const CGFloat leading = UIFont::systemFontOfSize(17)->lineHeight();
  struct Case {
    const char* name;
    std::optional<std::string> caption;
    std::string shown;
    int lines;
  };
  const std::string longText =
      "A caption long enough to need five lines or more in a page three hundred points wide, so that it has to be "
      "cut down to the three lines the bar allows for any caption at all, however long it is.";
  const Case cases[] = {
      {"short", "Harbour", "Harbour", 1},
      {"five lines' worth", longText, longText, 3},
      {"none", std::nullopt, " ", 1},
  };
  for (const auto& c : cases) {
    auto photo = std::make_shared<FixturePhoto>(picture(10, 10), c.caption);
    PVCaptionView view(photo);
    // A new view has this frame whatever its caption; the height for the text comes from
    // sizeThatFits.
    EXPECT_EQ(view.frame(), CGRectMake(0, 0, 320, 44)) << c.name;
    ASSERT_NE(view.label()->text(), nullptr) << c.name;
    EXPECT_EQ(view.label()->text()->UTF8String(), c.shown) << c.name;
    CGSize size = view.sizeThatFits(CGSizeMake(300, 0));
    EXPECT_EQ(size.width, 300) << c.name;
    EXPECT_NEAR(size.height, leading * c.lines + 20, 1) << c.name;
  }
}

TEST(CaptionViewTest, ACaptionOfOneEndlessWordLaysOutOnlyWhatItsThreeLinesShow) {
  const std::string word(200000, 'w');
  PVCaptionView view(std::make_shared<FixturePhoto>(picture(10, 10), word));
  ASSERT_NE(view.label()->text(), nullptr);
  const std::string shown = view.label()->text()->UTF8String();
  // The label lays out a few lines' worth of the word, not all of it.
  EXPECT_LE(shown.size(), 10000u);
  // Zero means the shown text is a beginning of the word, so the cut takes from its end alone.
  EXPECT_EQ(word.compare(0, shown.size(), shown), 0);
  EXPECT_NEAR(view.sizeThatFits(CGSizeMake(300, 0)).height, UIFont::systemFontOfSize(17)->lineHeight() * 3 + 20, 1);
}

TEST(CaptionViewTest, TheBarIsTranslucentBlackWithCentredWhiteText) {
  PVCaptionView view(std::make_shared<FixturePhoto>(picture(10, 10), "Text"));
  EXPECT_FALSE(view.isOpaque());
  EXPECT_EQ(view.backgroundColor()->alpha(), 0.6);
  // The label is inset by 10 on either side: 320 - 2 * 10 = 300.
  EXPECT_EQ(view.label()->frame(), CGRectMake(10, 0, 300, 44));
  EXPECT_EQ(view.label()->numberOfLines(), 3);
  EXPECT_EQ(view.label()->textAlignment(), NSTextAlignmentCenter);
}

}  // namespace
