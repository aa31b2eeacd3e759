/*
 * Tests how a web view is judged to be rendered or blank, first through the pixel count on
 * hand-made bitmaps, then through whole checks on live pages. The checker compares what the view
 * shows with the view's background colour and tells its delegate, which here notes one word per
 * check. The answer is there when the check returns, so tests read it without waiting. The page,
 * however, must have loaded first, and where paint matters must have been painted, or "blank"
 * would only mean that the check came too early.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/web/ORVWebView.h"
#include "ads/web/ORVWebViewRenderedChecker.h"
#include "platform/foundation/MainContextSpin.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

// Builds a bitmap one row high, so each list entry is one pixel and shares can be read off the
// table: three of four entries give 0.75.
RGBABitmap bitmapOf(const std::vector<RGBAPixel>& pixels) {
  RGBABitmap bitmap(static_cast<int>(pixels.size()), 1);
  for (std::size_t i = 0; i < pixels.size(); ++i) bitmap.pixelAt(static_cast<int>(i), 0) = pixels[i];
  return bitmap;
}

// The result is a fraction from 0 to 1, not a percentage. No value comes back only for an image
// without pixels; a null colour matches nothing and gives 0.0. White 0.2 can be matched exactly
// because 0.2 times 255 is 51.
TEST(PercentOfImageOfColor, CountsExactlyEqualPixels) {
  const RGBAPixel clear{0, 0, 0, 0};
  const RGBAPixel red{255, 0, 0, 255};
  const RGBAPixel grey{51, 51, 51, 255};  // white 0.2 exactly
  const RGBAPixel nearlyClear{0, 0, 0, 1};
  struct Case {
    const char* name;
    RGBABitmap image;
    UIColorPtr color;
    std::optional<double> share;
  } cases[] = {
      {"clear reference, one of four painted", bitmapOf({clear, red, clear, clear}), UIColor::clearColor(), 0.75},
      {"an alpha of 1/255 is not clear", bitmapOf({nearlyClear, clear}), UIColor::clearColor(), 0.5},
      {"grey reads as its white", bitmapOf({grey, grey, red, clear}), UIColor::colorWithWhite(0.2, 1), 0.5},
      {"rgb reference", bitmapOf({red, red, red, grey}), UIColor::redColor(), 0.75},
      {"nothing equal", bitmapOf({red, grey}), UIColor::blueColor(), 0.0},
      {"no colour counts as painted", bitmapOf({clear, clear}), nullptr, 0.0},
      {"no pixels give no share", RGBABitmap(), UIColor::clearColor(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<double> share = ORVWebViewRenderedChecker::percentOfImageOfColor(c.image, c.color);
    // Presence is compared first, so the values are read only when both sides have one.
    ASSERT_EQ(share.has_value(), c.share.has_value());
    if (share) {
      EXPECT_DOUBLE_EQ(*share, *c.share);
    }
  }
}

class CheckRecorder : public ORVWebViewRenderedCheckerDelegate {
 public:
  void webViewDidRenderContent(const std::shared_ptr<UIWebView>& webView) override { answers.push_back("rendered"); }
  void webViewDidFailToRenderContent(const std::shared_ptr<UIWebView>& webView) override {
    answers.push_back("blank");
  }
  // One entry per check, so tests see how many answers came as well as what they were.
  std::vector<std::string> answers;
};

// Counts failed loads too, so that a wait ends at the failure instead of at the deadline.
class LoadCounter : public UIWebViewDelegate {
 public:
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { ++ended; }
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSErrorPtr&) override { ++ended; }
  int ended = 0;
};

class RenderedCheckerTest : public testing::Test {
 protected:
  void SetUp() override {
    webView = ORVWebView::initWithFrame(CGRectMake(0, 0, 100, 40));
    webView->setDelegate(loads);
    checker = ORVWebViewRenderedChecker::initWithWebViewDelegate(webView, recorder);
  }

  // The margin is zero so that widths in the body translate directly into shares of the view,
  // which is 100 by 40. The wait looks for any ended load: a second call in one test needs
  // loads->ended set back to 0 first, or it returns at once.
  void load(const std::string& body) {
    webView->loadHTMLString("<html><body style='margin:0'>" + body + "</body></html>",
                            NSURL::URLWithString("http://ads.example.test/tag.html"));
    ASSERT_TRUE(spinMainContextUntilInTime([&] { return loads->ended > 0; }));
  }

  // Waits until the page's snapshot shows a painted pixel.
  void waitUntilPainted() {
    ASSERT_TRUE(spinMainContextUntilInTime(
        [&] { return webView->snapshot().countPixels([](const RGBAPixel& p) { return p.alpha == 255; }) > 0; }));
  }

  // Checks until the page counts as rendered (its first frame may still be
  // on its way after the load) or the deadline passes.
  bool checksUntilRendered() {
    // Every poll is a real check, so the recorder may hold several "blank" entries before the
    // "rendered" that ends the wait.
    return spinMainContextUntilInTime([&] {
      checker->checkIsContentRenderedInWebView();
      return !recorder->answers.empty() && recorder->answers.back() == "rendered";
    });
  }

  std::shared_ptr<LoadCounter> loads = std::make_shared<LoadCounter>();
  // Held by the fixture because the checker does not keep its delegate alive; the last test shows
  // what happens to one that nobody else holds.
  std::shared_ptr<CheckRecorder> recorder = std::make_shared<CheckRecorder>();
  std::shared_ptr<ORVWebView> webView;
  std::shared_ptr<ORVWebViewRenderedChecker> checker;
};

TEST_F(RenderedCheckerTest, AHalfPaintedPageIsRendered) {
  // Paints 50 of 100 points across the full height, half of the view.
  load("<div style='width:50px;height:40px;background:rgb(0,128,255)'></div>");
  EXPECT_TRUE(checksUntilRendered());
}

TEST_F(RenderedCheckerTest, AnEmptyPageOverTheClearBackgroundIsBlank) {
  load("");
  // Repeated checks each give an answer, so a "blank" does not stop later checks. There is no wait
  // for paint, since an empty page would never show an opaque pixel.
  for (int i = 0; i < 3; ++i) checker->checkIsContentRenderedInWebView();
  EXPECT_EQ(recorder->answers, (std::vector<std::string>{"blank", "blank", "blank"}));
}

TEST_F(RenderedCheckerTest, APagePaintingLessThanATenthOfTheViewIsBlank) {
  // Paints 8 of 100 points across the full height, 8 percent of the view and just under the tenth.
  load("<div style='width:8px;height:40px;background:black'></div>");
  // Without this wait "blank" could come from a frame that had not arrived yet rather than from
  // the small share.
  waitUntilPainted();
  checker->checkIsContentRenderedInWebView();
  EXPECT_EQ(recorder->answers, std::vector<std::string>{"blank"});
}

TEST_F(RenderedCheckerTest, TheViewsOwnBackgroundIsWhatABlankPageShows) {
  // A transparent page over a white view looks white: still blank.
  webView->setBackgroundColor(UIColor::whiteColor());
  load("");
  checker->checkIsContentRenderedInWebView();
  EXPECT_EQ(recorder->answers, std::vector<std::string>{"blank"});
  // Painting the page white changes nothing either.
  loads->ended = 0;
  load("<div style='width:100px;height:40px;background:white'></div>");
  waitUntilPainted();
  checker->checkIsContentRenderedInWebView();
  EXPECT_EQ(recorder->answers, (std::vector<std::string>{"blank", "blank"}));
}

// With no background colour there is nothing a blank page could look like: the share of matching
// pixels is 0.0, as in the table above, so even an empty page counts as painted.
TEST_F(RenderedCheckerTest, AViewWithoutBackgroundColourAlwaysCountsAsRendered) {
  webView->setBackgroundColor(nullptr);
  load("");
  checker->checkIsContentRenderedInWebView();
  EXPECT_EQ(recorder->answers, std::vector<std::string>{"rendered"});
}

// A width of 0 leaves no pixels to compare, and that is answered with "blank" rather than with
// silence.
TEST_F(RenderedCheckerTest, AViewWithoutSizeIsBlank) {
  webView->setFrame(CGRectMake(0, 0, 0, 40));
  checker->checkIsContentRenderedInWebView();
  EXPECT_EQ(recorder->answers, std::vector<std::string>{"blank"});
}

TEST_F(RenderedCheckerTest, NothingHappensOnceTheWebViewOrTheDelegateIsGone) {
  // Paints the whole view, so a check that still ran would have something to answer.
  load("<div style='width:100px;height:40px;background:black'></div>");
  auto other = ORVWebViewRenderedChecker::initWithWebViewDelegate(webView, std::make_shared<CheckRecorder>());
  other->checkIsContentRenderedInWebView();  // its delegate is already gone
  webView->setDelegate(nullptr);
  // Drops the fixture's reference. The checker must not hold the view itself, or the check below
  // would still find it and answer.
  webView.reset();
  checker->checkIsContentRenderedInWebView();
  EXPECT_TRUE(recorder->answers.empty());
}

}  // namespace
