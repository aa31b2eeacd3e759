#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIFont.h"

namespace {

NSAttributes attributesWith(CGFloat size, CGFloat lineSpacing) {
  auto style = std::make_shared<NSMutableParagraphStyle>();
  style->setLineSpacing(lineSpacing);
  return NSDictionary::withStringKeys({{NSFontAttributeName, UIFont::systemFontOfSize(size)},
                                       {NSParagraphStyleAttributeName, style}});
}

const char* const kChinese = "百科全书收录了十五个类别的条目，每一条都配有简短的说明文字。";

}  // namespace

TEST(TextLayoutTest, FontsHaveTheirSizeAndSaneMetrics) {
  auto font = UIFont::systemFontOfSize(16);
  EXPECT_EQ(font->pointSize(), 16);
  EXPECT_GT(font->ascender(), 10);
  EXPECT_LT(font->descender(), 0);
  EXPECT_NEAR(font->lineHeight(), font->ascender() - font->descender(), 1e-9);
  EXPECT_GT(font->lineHeight(), 16);
  EXPECT_LT(font->lineHeight(), 24);
  EXPECT_TRUE(UIFont::boldSystemFontOfSize(12)->isBold());
  EXPECT_TRUE(font->isEqual(UIFont::systemFontOfSize(16).get()));
}

TEST(TextLayoutTest, ChineseCharactersMeasureAboutOneEmEach) {
  auto font = UIFont::systemFontOfSize(16);
  CGSize four = NSStringSizeWithFont("百科全书", font);
  EXPECT_NEAR(four.width, 64, 2);  // full-width glyphs, not fallback boxes
  CGSize eight = NSStringSizeWithFont("百科全书百科全书", font);
  EXPECT_NEAR(eight.width, 2 * four.width, 1);
  EXPECT_EQ(four.height, std::ceil(font->lineHeight()));
  EXPECT_EQ(NSStringSizeWithFont("", font), CGSizeZero);
  // Latin text is narrower than the same count of CJK characters.
  EXPECT_LT(NSStringSizeWithFont("abcd", font).width, four.width);
}

TEST(TextLayoutTest, WrappingLineSpacingAndHeightLimits) {
  auto font = UIFont::systemFontOfSize(16);
  CGSize wrapped = NSStringSizeWithFont(kChinese, font, {100, 9999});
  EXPECT_LE(wrapped.width, 100);
  int lines = int(std::lround(wrapped.height / font->lineHeight()));
  EXPECT_GE(lines, 4);
  // Only the lines that fit the height are kept, at least one.
  EXPECT_EQ(NSStringSizeWithFont(kChinese, font, {100, font->lineHeight() * 2.5}).height,
            std::ceil(font->lineHeight() * 2));
  EXPECT_EQ(NSStringSizeWithFont(kChinese, font, {100, 1}).height, std::ceil(font->lineHeight()));

  CGRect plain = NSStringBoundingRectWithSize(kChinese, {312, 9999}, NSStringDrawingUsesLineFragmentOrigin,
                                              attributesWith(16, 0));
  CGRect spaced = NSStringBoundingRectWithSize(kChinese, {312, 9999}, NSStringDrawingUsesLineFragmentOrigin | 2,
                                               attributesWith(16, 10));
  int spacedLines = int(std::lround(plain.size.height / font->lineHeight()));
  ASSERT_GE(spacedLines, 2);
  // Spacing comes between lines, not after the last.
  EXPECT_NEAR(spaced.size.height, plain.size.height + 10 * (spacedLines - 1), 0.5);
  // Without line-fragment layout the text stays on one line.
  EXPECT_NEAR(NSStringBoundingRectWithSize(kChinese, {312, 9999}, 0, attributesWith(16, 10)).size.height,
              font->lineHeight(), 0.5);
}

TEST(TextLayoutTest, ExplicitLineBreaksStartNewLines) {
  auto font = UIFont::systemFontOfSize(14);
  CGSize two = NSStringSizeWithFont("第一行\n第二行", font, {320, 9999});
  EXPECT_EQ(two.height, std::ceil(2 * font->lineHeight()));
}

TEST(TextLayoutTest, AttributedStringsKeepAttributesPerRange) {
  auto red = UIColor::redColor();
  NSMutableAttributedString text("标题 and body", attributesWith(16, 0));
  text.addAttribute(NSForegroundColorAttributeName, red, NSMakeRange(0, 2));
  NSRange range;
  EXPECT_EQ(text.attributeAtIndex(NSForegroundColorAttributeName, 0, &range), red);
  EXPECT_EQ(range, NSMakeRange(0, 2));
  EXPECT_EQ(text.attributeAtIndex(NSForegroundColorAttributeName, 2), nullptr);
  EXPECT_NE(text.attributeAtIndex(NSFontAttributeName, 5), nullptr);
  text.addAttribute(NSKernAttributeName, nullptr, NSMakeRange(100, 5));  // out of range: ignored

  text.appendAttributedString(NSAttributedString("!", nullptr));
  EXPECT_EQ(text.string().str(), "标题 and body!");
  EXPECT_EQ(text.attributesAtIndex(text.length() - 1)->count(), 0u);

  text.replaceCharactersInRange(NSMakeRange(0, 2), "新标题");
  EXPECT_EQ(text.string().str(), "新标题 and body!");
  EXPECT_EQ(text.attributeAtIndex(NSForegroundColorAttributeName, 2), red);
  EXPECT_EQ(text.attributeAtIndex(NSForegroundColorAttributeName, 3), nullptr);

  auto sub = text.attributedSubstringFromRange(NSMakeRange(1, 3));
  EXPECT_EQ(sub->string().str(), "标题 ");
  EXPECT_EQ(sub->attributeAtIndex(NSForegroundColorAttributeName, 1), red);

  NSAttributedString same("新标题 and body!", nullptr);
  EXPECT_FALSE(same.isEqual(&text));
  EXPECT_TRUE(text.copy()->isEqual(&text));
}

// The engine takes text up to a NUL only: the text after it must still show.
TEST(TextLayoutTest, ANULInTheTextKeepsTheRestOfIt) {
  const std::string withNUL("第一行\0第二行\n第三行", std::strlen("第一行") + 1 + std::strlen("第二行\n第三行"));
  const NSAttributedString text(withNUL, attributesWith(16, 0));
  const NSAttributedString blank("第一行 第二行\n第三行", attributesWith(16, 0));
  TextLayout::Options options;
  options.width = 312;
  const TextLayout laidOut(text, options);
  EXPECT_EQ(laidOut.lineCount(), 2);
  EXPECT_EQ(laidOut.size(), TextLayout(blank, options).size());
}

// A long text in a bounded box is laid out only as far as the box shows,
// and keeps the same lines as when it is laid out whole: between the lines
// of paragraphs, inside one long paragraph, after "\r\n", and truncated.
TEST(TextLayoutTest, ABoundedBoxKeepsTheLinesOfALongTextThatFitIt) {
  constexpr CGFloat kSpacing = 10;
  struct Text {
    const char* name;
    const char* betweenParagraphs;
  } texts[] = {{"paragraphs", "\n"}, {"one paragraph", ""}, {"CRLF", "\r\n"}};
  for (const auto& each : texts) {
    SCOPED_TRACE(each.name);
    std::string content;
    for (int i = 0; i < 2000; ++i) content.append(kChinese).append(each.betweenParagraphs);
    const NSAttributedString text(content, attributesWith(16, kSpacing));
    TextLayout::Options whole;
    whole.width = 304;
    const TextLayout all(text, whole);
    ASSERT_GT(all.lineCount(), 2000);
    const CGFloat pitch = (all.size().height + kSpacing) / all.lineCount();

    for (CGFloat height : {CGFloat(100), CGFloat(9999), CGFloat(30000)}) {
      for (auto mode : {NSLineBreakByWordWrapping, NSLineBreakByTruncatingTail}) {
        SCOPED_TRACE(testing::Message() << "height " << height << ", mode " << mode);
        TextLayout::Options bounded = whole;
        bounded.maxHeight = height;
        bounded.lineBreakMode = mode;
        const TextLayout shown(text, bounded);
        const int fitting = int(std::floor((height + kSpacing + 0.001) / pitch));
        EXPECT_EQ(shown.lineCount(), fitting);
        EXPECT_NEAR(shown.size().height, fitting * pitch - kSpacing, 0.5);
      }
    }
    TextLayout::Options sevenLines = whole;
    sevenLines.maxLines = 7;
    EXPECT_EQ(TextLayout(text, sevenLines).lineCount(), 7);
  }
}
