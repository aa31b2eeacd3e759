// Opening a large article on the detail screen: the text work the screen
// does before the article shows, for articles of growing size (goal: a
// 2 MB article within about a second).
//
// What is timed, per article: the screen's measuring of the text (16-point
// system font, 10 points of line spacing, in a box 304 points wide and 9999
// high), then the first drawing of its label (312 points wide, as high as
// measured, any number of lines, the label's own truncating line break)
// into a bitmap context. The articles are paragraphs of Chinese text of
// about 300 bytes, like the shipped ones, one to a line; the second
// benchmark runs them together into one paragraph.
//
// Run from build/bench/: ./LargeArticleBenchmark

#include <benchmark/benchmark.h>

#include <string>

#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIGraphicsImageContext.h"
#include "platform/ui/UILabel.h"

namespace {

const char* const kParagraph =
    "大熊猫是中国特有的哺乳动物，主要生活在四川、陕西和甘肃的山区竹林中。它们每天要花十几个小时吃竹子，"
    "一只成年大熊猫一天可以吃掉十多公斤竹子。大熊猫的前掌有一块特别的腕骨，像一根多出来的“拇指”。";

std::string articleOfBytes(std::size_t bytes, const char* betweenParagraphs) {
  std::string text;
  while (text.size() < bytes) text.append(kParagraph).append(betweenParagraphs);
  return text;
}

std::shared_ptr<NSAttributedString> detailText(const std::string& content) {
  auto paragraph = std::make_shared<NSMutableParagraphStyle>();
  paragraph->setLineSpacing(10);
  return std::make_shared<NSAttributedString>(content, NSDictionary::withStringKeys({
                                                           {NSFontAttributeName, UIFont::systemFontOfSize(16)},
                                                           {NSForegroundColorAttributeName, UIColor::blackColor()},
                                                           {NSParagraphStyleAttributeName, paragraph},
                                                       }));
}

void openArticle(benchmark::State& state, const char* betweenParagraphs) {
  const auto text = detailText(articleOfBytes(static_cast<std::size_t>(state.range(0)) * 1024, betweenParagraphs));
  for (auto _ : state) {
    const CGRect measured = text->boundingRectWithSize(
        CGSizeMake(304, 9999), NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading, nullptr);
    auto label = std::make_shared<UILabel>();
    label->setAttributedText(text);
    label->setNumberOfLines(0);
    label->setFrame(CGRectMake(0, 0, 312, measured.size.height));
    UIGraphicsBeginImageContextWithOptions(label->bounds().size, false, 1);
    label->drawRect(label->bounds());
    UIGraphicsEndImageContext();
    state.counters["height"] = measured.size.height;
  }
  state.SetLabel(std::to_string(state.range(0)) + " KB");
}
void BM_OpenArticle(benchmark::State& state) { openArticle(state, "\n"); }
void BM_OpenArticleOfOneParagraph(benchmark::State& state) { openArticle(state, ""); }
BENCHMARK(BM_OpenArticle)->Arg(110)->Arg(550)->Arg(2200)->Arg(11000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenArticleOfOneParagraph)->Arg(110)->Arg(2200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
