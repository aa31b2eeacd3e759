// The search request: colour texts, the border and call-button texts, the
// background setters and the additional parameters of the request it makes.
#include <gtest/gtest.h>

#include <map>

#include "ads/slot/ORVSearchRequest.h"

namespace {

// Flattens a request's additional parameters into plain text pairs, so numbers appear as their
// digits. A request without parameters gives an empty map, which lets the tests use `count`
// without a null check.
std::map<std::string, std::string> extrasOf(const std::shared_ptr<ORVRequest>& request) {
  std::map<std::string, std::string> texts;
  auto parameters = request->additionalParameters();
  if (parameters) {
    for (const auto& entry : *parameters) texts[entry.key->description()] = entry.value->description();
  }
  return texts;
}

TEST(SearchRequest, ColoursAreWrittenFromTheirComponentsTruncated) {
  struct Case {
    UIColorPtr color;
    const char* text;
  };
  // Each component is multiplied by 255 and its fraction dropped. 0.0625 gives 15.9375 and so 0f,
  // 0.75 gives 191.25 and so bf, 0.999 gives 254.745 and so fe; rounding would give 10 and ff for
  // the first and last. A white value fills all three places, and the alpha of 0.3 leaves no trace
  // in the text.
  const Case cases[] = {
      {UIColor::redColor(), "#ff0000"},
      {UIColor::colorWithWhite(1, 1), "#ffffff"},
      {UIColor::colorWithWhite(0, 0.3), "#000000"},
      {UIColor::colorWithRed(0.5, 0.5, 0.5, 1), "#7f7f7f"},
      {UIColor::colorWithRed(0.0625, 0.75, 0.999, 1), "#0fbffe"},
  };
  for (const Case& c : cases) EXPECT_EQ(ORVSearchRequest::hexStringFromColor(c.color), c.text) << c.text;
  // No colour gives no text at all, which is different from an empty text.
  EXPECT_FALSE(ORVSearchRequest::hexStringFromColor(nullptr));
}

TEST(SearchRequest, BorderAndCallButtonTextsAndTheirGaps) {
  // The first number past the known range, 4 for borders and 3 for buttons, gives an empty text
  // rather than a neighbour's word.
  const std::pair<unsigned long, const char*> borders[] = {{0, "none"}, {1, "dashed"}, {2, "dotted"}, {3, "solid"}, {4, ""}};
  for (const auto& [type, text] : borders) EXPECT_EQ(ORVSearchRequest::getBorderTypeString(type), text) << type;
  const std::pair<unsigned long, const char*> buttons[] = {{0, "light"}, {1, "medium"}, {2, "dark"}, {3, ""}};
  for (const auto& [color, text] : buttons) EXPECT_EQ(ORVSearchRequest::getCallButtonTypeString(color), text) << color;
}

TEST(SearchRequest, AQueryAloneStillCarriesTheNumbersAndTheZeroTexts) {
  auto search = ORVSearchRequest::init();
  search->setQuery(std::string("frogs"));
  // Zero is a real value for these settings: sizes are sent as "0", and the zero border and button
  // have words of their own. Colours, font and channel that were not set add no key.
  EXPECT_EQ(extrasOf(search->request()), (std::map<std::string, std::string>{{"q", "frogs"},
                                                                             {"headersize", "0"},
                                                                             {"bthick", "0"},
                                                                             {"btype", "none"},
                                                                             {"callbuttoncolor", "light"}}));

  // Numbers without a word give an empty text, and an empty text drops its key from the extras
  // instead of sending it blank.
  search->setBorderType(4);
  search->setCallButtonColor(3);
  const auto extras = extrasOf(search->request());
  EXPECT_FALSE(extras.count("btype"));
  EXPECT_FALSE(extras.count("callbuttoncolor"));
}

TEST(SearchRequest, EachRequestIsNewAndTakesTheValuesOfItsMoment) {
  auto search = ORVSearchRequest::init();
  search->setQuery(std::string("first"));
  // Both requests are made before either one's extras are read. If they shared one dictionary, the
  // first would now show "second".
  auto first = search->request();
  search->setQuery(std::string("second"));
  auto second = search->request();
  EXPECT_NE(first, second);
  EXPECT_EQ(extrasOf(first)["q"], "first");
  EXPECT_EQ(extrasOf(second)["q"], "second");
}

TEST(SearchRequest, TheBackgroundIsSolidOrAGradientNeverBoth) {
  auto search = ORVSearchRequest::init();
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVSearchRequestPrivate>(search));

  search->setBackgroundSolid(UIColor::blueColor());
  // An incomplete gradient is ignored as a whole: the solid colour set before stays, and the one
  // end that was given is not stored.
  search->setBackgroundGradientFromToColor(UIColor::redColor(), nullptr);
  EXPECT_TRUE(search->backgroundColor()) << "a gradient needs both colours";
  EXPECT_FALSE(search->gradientFrom());

  // A complete gradient clears the solid colour, so the extras carry the two gradient keys and no
  // "bgcolor".
  search->setBackgroundGradientFromToColor(UIColor::redColor(), UIColor::greenColor());
  EXPECT_FALSE(search->backgroundColor());
  auto extras = extrasOf(search->request());
  EXPECT_EQ(extras["gradientfrom"], "#ff0000");
  EXPECT_EQ(extras["gradientto"], "#00ff00");
  EXPECT_FALSE(extras.count("bgcolor"));

  // The other direction: a solid colour clears both ends of the gradient. The setters keep the two
  // kinds apart, so whichever complete background was set last is the one sent.
  search->setBackgroundSolid(UIColor::blueColor());
  EXPECT_FALSE(search->gradientFrom());
  EXPECT_FALSE(search->gradientTo());
  extras = extrasOf(search->request());
  EXPECT_EQ(extras["bgcolor"], "#0000ff");
  EXPECT_FALSE(extras.count("gradientfrom"));
}

}  // namespace
