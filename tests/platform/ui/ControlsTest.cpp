/*
 * Checks labels, image views, buttons and the activity indicator by their measured sizes, their
 * frames and the pixels they leave in a window. The fixture gives each test a white key window,
 * drawn at scale 1, so one point is one pixel and layout coordinates can be read straight from the
 * bitmap. Touches are sent to the window and reach a button by its place. Text sizes are compared
 * with the font's own line height or with loose bounds, so the checks do not hang on the exact
 * shapes of one font.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGraphicsImageContext.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "tests/platform/ui/Pixels.h"

namespace {

// Draws at scale 1, so a size of 10 by 10 gives as many pixels. The image has to be taken before
// the context is ended, as afterwards that context is no longer the current one.
UIImagePtr solidImage(CGSize size, UIColorPtr color) {
  UIGraphicsBeginImageContextWithOptions(size, false, 1);
  CGContextSetFillColorWithColor(UIGraphicsGetCurrentContext(), color->CGColor());
  CGContextFillRect(UIGraphicsGetCurrentContext(), {CGPointZero, size});
  UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

// The rows of the bitmap holding pixels darker than mid grey.
std::pair<int, int> inkRows(const RGBABitmap& bitmap) {
  // Both stay at -1 when no row has ink, which a caller can see from the first row.
  int first = -1, last = -1;
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      const RGBAPixel& p = bitmap.pixelAt(x, y);
      // Only opaque pixels count, since a clear one can hold a red of 0 and would pass for ink.
      // Looking at red alone takes in black and blue but not pure red.
      if (p.alpha == 255 && p.red < 128) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return {first, last};
}

class ControlsTest : public testing::Test {
 protected:
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  void SetUp() override {
    // The pixel checks take dark for ink, so whatever lies behind the controls has to be light.
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
  }
};

}  // namespace

TEST_F(ControlsTest, LabelDefaultsAndSizing) {
  auto label = std::make_shared<UILabel>();
  EXPECT_FALSE(label->isUserInteractionEnabled());
  EXPECT_EQ(label->font()->pointSize(), 17);
  EXPECT_EQ(label->text(), nullptr);
  EXPECT_EQ(label->sizeThatFits({320, 480}), CGSizeZero);
  label->setFont(UIFont::systemFontOfSize(16));
  label->setText("百科全书百科全书百科全书百科全书百科全书百科全书");  // 24 characters, about 384 points
  CGSize oneLine = label->sizeThatFits({100, 1000});
  EXPECT_GT(oneLine.width, 300);  // one line ignores the width
  EXPECT_EQ(oneLine.height, std::ceil(label->font()->lineHeight()));
  label->setNumberOfLines(0);
  CGSize wrapped = label->sizeThatFits({100, 1000});
  EXPECT_LE(wrapped.width, 100);
  // At 16 points a character, six fit into a width of 100, so 24 characters need four lines.
  // Rounding the line height down leaves a little slack.
  EXPECT_GE(wrapped.height, 4 * std::floor(label->font()->lineHeight()));
  label->setNumberOfLines(2);
  // The limit cuts the four lines to two. The total is rounded up, not each line: a line height of
  // 18.4 would give 37 and not 38.
  EXPECT_EQ(label->sizeThatFits({100, 1000}).height, std::ceil(2 * label->font()->lineHeight()));
  label->sizeToFit();
  EXPECT_EQ(label->bounds().size, label->sizeThatFits(label->bounds().size));
}

TEST_F(ControlsTest, LabelAttributedTextKeepsItsOwnAttributesOverTheLabels) {
  auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 312, 100));
  auto style = std::make_shared<NSMutableParagraphStyle>();
  style->setLineSpacing(10);
  // Holds a font and a paragraph style but no colour, so the label must add its red and leave the
  // 16-point font alone, although its own is 17.
  auto attributes = NSDictionary::withStringKeys({{NSFontAttributeName, UIFont::systemFontOfSize(16)},
                                                  {NSParagraphStyleAttributeName, style}});
  label->setTextColor(UIColor::redColor());
  label->setAttributedText(std::make_shared<NSAttributedString>("第一行\n第二行", attributes));
  EXPECT_EQ(label->text()->str(), "第一行\n第二行");
  auto shown = label->attributedText();
  EXPECT_EQ(as<UIFont>(shown->attributeAtIndex(NSFontAttributeName, 0))->pointSize(), 16);
  EXPECT_TRUE(shown->attributeAtIndex(NSForegroundColorAttributeName, 0)->isEqual(UIColor::redColor().get()));
  label->setNumberOfLines(0);
  CGFloat lineHeight = UIFont::systemFontOfSize(16)->lineHeight();
  // Two lines have one gap between them, so the spacing of 10 is counted once and not after the
  // last line.
  EXPECT_EQ(label->sizeThatFits({312, 9999}).height, std::ceil(2 * lineHeight + 10));
  // Plain text drops the attributes that came with the text before, and the label's own 17-point
  // font applies again.
  label->setText("plain");
  EXPECT_EQ(as<UIFont>(label->attributedText()->attributeAtIndex(NSFontAttributeName, 0))->pointSize(), 17);
}

TEST_F(ControlsTest, LabelDrawsItsTextVerticallyCentredAndAligned) {
  auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 320, 100));
  label->setText("中文");
  label->setFont(UIFont::systemFontOfSize(20));
  window->addSubview(label);
  auto [top, bottom] = inkRows(window->renderBitmap(1));
  ASSERT_GE(top, 0);
  // The label is 100 points high at the window's top, so its ink should lie around row 50. The
  // slack of 4 is for characters that do not fill their line evenly.
  EXPECT_NEAR((top + bottom) / 2.0, 50, 4);
  label->setTextAlignment(NSTextAlignmentRight);
  RGBABitmap right = window->renderBitmap(1);
  int leftmost = 320;
  // Row 50 runs through the centred text, so the first dark pixel along it marks where the text
  // begins.
  for (int x = 0; x < 320; ++x) {
    if (right.pixelAt(x, 50).red < 128) {
      leftmost = x;
      break;
    }
  }
  EXPECT_GT(leftmost, 270);  // two 20-point characters at the right edge
}

// A label lays its text out once per size and keeps it between drawings:
// every change of its text or look is drawn at the next drawing all the same.
TEST_F(ControlsTest, LabelDrawsEachChangeOfItsTextOrLook) {
  auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 320, 100));
  label->setText("百科");
  label->setFont(UIFont::systemFontOfSize(20));
  // Needed by the highlight row below: highlighting changes the picture only if it has a colour of
  // its own to switch to.
  label->setHighlightedTextColor(UIColor::redColor());
  window->addSubview(label);
  // The changes pile up on one label, and each is compared with the drawing left by the one
  // before, so their order matters. The long text must be in place before the line limit is
  // lifted, or lifting it would alter nothing, and the shadow needs its colour before a new offset
  // can show.
  const struct {
    const char* change;
    std::function<void()> apply;
  } changes[] = {
      {"text", [&] { label->setText("百科全书"); }},
      {"font", [&] { label->setFont(UIFont::systemFontOfSize(30)); }},
      {"alignment", [&] { label->setTextAlignment(NSTextAlignmentCenter); }},
      {"colour", [&] { label->setTextColor(UIColor::blueColor()); }},
      {"highlight", [&] { label->setHighlighted(true); }},
      {"enabled", [&] { label->setEnabled(false); }},
      {"lines", [&] { label->setText("百科全书百科全书百科全书百科全书百科全书百科全书"); }},
      {"line count", [&] { label->setNumberOfLines(0); }},
      {"shadow", [&] { label->setShadowColor(UIColor::greenColor()); }},
      {"shadow offset", [&] { label->setShadowOffset(CGSizeMake(4, 4)); }},
      {"attributed text", [&] { label->setAttributedText(std::make_shared<NSAttributedString>("书", nullptr)); }},
  };
  RGBABitmap before = window->renderBitmap(1);
  for (const auto& change : changes) {
    // Drawn twice: the second drawing reuses the layout of the first.
    window->renderBitmap(1);
    change.apply();
    RGBABitmap after = window->renderBitmap(1);
    EXPECT_TRUE(after.pixels() != before.pixels()) << "the " << change.change << " change is drawn";
    before = std::move(after);
  }
  const CGSize fitted = label->sizeThatFits({100, 1000});
  // The text is now the attributed one without attributes, so it is measured in the label's own
  // font, which goes from 30 points to 10.
  label->setFont(UIFont::systemFontOfSize(10));
  EXPECT_LT(label->sizeThatFits({100, 1000}).height, fitted.height) << "a new font is measured anew";
}

TEST_F(ControlsTest, ImageViewPlacesItsImageByContentMode) {
  auto image = solidImage({10, 10}, UIColor::redColor());
  auto view = std::make_shared<UIImageView>(image);
  EXPECT_EQ(view->frame(), CGRectMake(0, 0, 10, 10));
  EXPECT_FALSE(view->isUserInteractionEnabled());
  view->setFrame(CGRectMake(0, 0, 100, 50));
  window->addSubview(view);
  EXPECT_EQ(window->renderBitmap(1).pixelAt(90, 40), rgb(255, 0, 0));  // stretched to fill
  view->setContentMode(UIViewContentModeCenter);
  // Unscaled and centred in 100 by 50, the image covers 45 to 55 across and 20 to 30 down: 50, 25
  // falls on it, while 40, 25 shows the window's white.
  RGBABitmap centred = window->renderBitmap(1);
  EXPECT_EQ(centred.pixelAt(50, 25), rgb(255, 0, 0));
  EXPECT_EQ(centred.pixelAt(40, 25), rgb(255, 255, 255));
  // Fitting takes the smaller of the scales 100 / 10 and 50 / 20. At 2.5 the image is 25 by 50,
  // with (100 - 25) / 2 = 37.5 free on the left.
  EXPECT_EQ(UIContentModeRect({10, 20}, CGRectMake(0, 0, 100, 50), UIViewContentModeScaleAspectFit),
            CGRectMake(37.5, 0, 25, 50));
  // Filling takes the larger scale, 10, which gives 100 by 200. The 150 points too many are split
  // evenly, so the top lies at -75.
  EXPECT_EQ(UIContentModeRect({10, 20}, CGRectMake(0, 0, 100, 50), UIViewContentModeScaleAspectFill),
            CGRectMake(0, -75, 100, 200));
  EXPECT_EQ(UIContentModeRect({10, 20}, CGRectMake(0, 0, 100, 50), UIViewContentModeBottomRight),
            CGRectMake(90, 30, 10, 20));
}

TEST_F(ControlsTest, ButtonSendsActionsForTouchesInsideAndOutside) {
  auto button = UIButton::buttonWithType(UIButtonTypeCustom);
  button->setFrame(CGRectMake(100, 100, 100, 40));
  window->addSubview(button);
  std::vector<unsigned> events;
  // The event is copied into the action because the loop variable is gone when the action runs;
  // the list is shared by reference and lives as long as the test.
  auto record = [&](unsigned e) { return [&events, e](UIControl*, UIEvent*) { events.push_back(e); }; };
  for (unsigned e : {UIControlEventTouchDown, UIControlEventTouchUpInside, UIControlEventTouchUpOutside,
                     UIControlEventTouchDragExit}) {
    button->addTarget(nullptr, record(e), e);
  }
  window->tap({150, 120});
  EXPECT_EQ(events, (std::vector<unsigned>{UIControlEventTouchDown, UIControlEventTouchUpInside}));
  events.clear();
  // The button ends at 140, and at 210 with the slack, so a finger that lets go at 300 has left
  // it: one exit on the way, and a release that counts as outside.
  window->drag({150, 120}, {150, 300}, 4);  // leaves the 70-point slack
  EXPECT_EQ(events, (std::vector<unsigned>{UIControlEventTouchDown, UIControlEventTouchDragExit,
                                           UIControlEventTouchUpOutside}));
  EXPECT_FALSE(button->isHighlighted());
  events.clear();
  button->setEnabled(false);
  window->tap({150, 120});
  EXPECT_TRUE(events.empty());
}

TEST_F(ControlsTest, ButtonTargetsAreHeldWeakly) {
  struct Owner : NSObject {
    int taps = 0;
    void tapped(UIButton*) { ++taps; }
  };
  auto owner = std::make_shared<Owner>();
  auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 50, 50));
  window->addSubview(button);
  button->addTarget(owner, &Owner::tapped, UIControlEventTouchUpInside);
  window->tap({25, 25});
  EXPECT_EQ(owner->taps, 1);
  std::weak_ptr<Owner> weak = owner;
  owner.reset();
  EXPECT_TRUE(weak.expired());
  window->tap({25, 25});  // nothing to call, nothing breaks
  // A null target also removes the entry whose owner is gone and could no longer be named.
  button->removeTarget(nullptr);
  EXPECT_EQ(button->allControlEvents(), 0u);
}

TEST_F(ControlsTest, ButtonShowsTheContentOfItsState) {
  auto button = UIButton::buttonWithType(UIButtonTypeSystem);
  button->setTitle("返回", UIControlStateNormal);
  button->setTitle("按下", UIControlStateHighlighted);
  // Given for the normal state only, so highlighting changes the title while the image stays.
  button->setImage(solidImage({20, 20}, UIColor::blueColor()), UIControlStateNormal);
  EXPECT_EQ(button->titleLabel()->text()->str(), "返回");
  button->setHighlighted(true);
  EXPECT_EQ(button->titleLabel()->text()->str(), "按下");
  EXPECT_EQ(button->currentImage(), button->imageForState(UIControlStateNormal));  // falls back to normal
  button->setHighlighted(false);
  button->setContentEdgeInsets(UIEdgeInsetsMake(5, 10, 5, 10));
  CGSize fit = button->sizeThatFits(CGSizeZero);
  CGSize title = button->titleLabel()->sizeThatFits(CGSizeZero);
  // The image's 20, the title, and the insets of 10 on either side; nothing is added between image
  // and title.
  EXPECT_EQ(fit.width, 20 + title.width + 20);
  button->setFrame({{0, 0}, fit});
  button->layoutIfNeeded();
  EXPECT_EQ(button->imageView()->frame().origin.x, 10);
  // The left inset of 10 and the image's 20 come before the title.
  EXPECT_EQ(button->titleLabel()->frame().origin.x, 30);
}

TEST_F(ControlsTest, ActivityIndicatorShowsOnlyWhileAnimating) {
  auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhiteLarge);
  EXPECT_EQ(spinner->bounds().size, CGSizeMake(37, 37));
  EXPECT_TRUE(spinner->isHidden());
  spinner->startAnimating();
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_FALSE(spinner->isHidden());
  // On the window's white ground only a dark spinner leaves pixels that the count below can find.
  spinner->setColor(UIColor::blackColor());
  window->addSubview(spinner);
  RGBABitmap bitmap = window->renderBitmap(1);
  EXPECT_GT(bitmap.countPixels([](const RGBAPixel& p) { return p.red < 128; }), 20u);
  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());
  // Takes effect at once on a spinner that has already stopped: it comes back into view without
  // being started.
  spinner->setHidesWhenStopped(false);
  EXPECT_FALSE(spinner->isHidden());
  EXPECT_EQ(UIActivityIndicatorView(UIActivityIndicatorViewStyleGray).bounds().size, CGSizeMake(20, 20));
}
