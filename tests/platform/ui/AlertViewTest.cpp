/*
 * Puts a UIAlertView up over a key window and works it by touch: taps and drags go to the window
 * at points in its coordinates, and the outcome is read from a delegate that logs button indices
 * and from a window-filling button underneath that counts the taps reaching it. The fixture makes
 * the window key before each test, because show() is given no window and the alert is expected to
 * land in that one. The tests with a very tall message reuse the fixture and run once for each
 * shape of alert.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

namespace {

// Logs the index of each click, and whether the alert was still up at that moment, which is how a
// test sees that the delegate is told before the alert closes.
class ClickLog : public UIAlertViewDelegate {
 public:
  void alertViewClickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override {
    clicks.push_back(buttonIndex);
    visibleWhenTold = alertView->isVisible();
  }
  std::vector<long> clicks;
  bool visibleWhenTold = false;
};

class AlertViewTest : public testing::Test {
 protected:
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(underneath);
    // The button fills the whole 320 by 480 window, so a tap that the alert lets through is
    // counted wherever it lands.
    underneath->addTarget(nullptr, [this](UIControl*, UIEvent*) { ++underneathTaps; }, UIControlEventTouchUpInside);
  }

  // Taps the centre of a button by way of the window, so the touch has to find the button as a
  // finger's would. The alert must be showing: before show() there is no button view, and the
  // assertion then leaves this helper only, while the calling test carries on with its own checks.
  void tapButton(UIAlertView& alert, long index) {
    auto button = alert.buttonAtIndex(index);
    ASSERT_NE(button, nullptr) << index;
    CGRect bounds = button->bounds();
    // The centre is in the button's own coordinates and tap() takes the window's. Unconverted, a
    // button of 100 by 40 would be tapped at 50, 20 from the window's corner, wherever the button
    // really is.
    window->tap(button->convertPointToView(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), window.get()));
  }

  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  std::shared_ptr<UIButton> underneath = std::make_shared<UIButton>(CGRectMake(0, 0, 320, 480));
  std::shared_ptr<ClickLog> log = std::make_shared<ClickLog>();
  int underneathTaps = 0;
};

TEST_F(AlertViewTest, ButtonsAreIndexedWithTheCancelButtonFirst) {
  UIAlertView withCancel("Title", "Message", log, "OK");
  EXPECT_EQ(withCancel.cancelButtonIndex(), 0);
  EXPECT_EQ(withCancel.addButtonWithTitle("More"), 1);
  EXPECT_EQ(withCancel.buttonTitles(), (std::vector<std::string>{"OK", "More"}));
  EXPECT_EQ(withCancel.buttonTitleAtIndex(1), "More");
  // Two buttons make 0 and 1 the valid indices, so these are the nearest ones outside at either
  // end; asking for them is allowed.
  for (long outside : {-1L, 2L}) EXPECT_EQ(withCancel.buttonTitleAtIndex(outside), "") << outside;

  // With no cancel button the index for it is -1, and the first button added takes 0, the place a
  // cancel button would have had.
  UIAlertView withoutCancel("Title", "Message", log, std::nullopt);
  EXPECT_EQ(withoutCancel.cancelButtonIndex(), -1);
  EXPECT_EQ(withoutCancel.addButtonWithTitle("Only"), 0);
  EXPECT_EQ(withoutCancel.numberOfButtons(), 1);
}

TEST_F(AlertViewTest, ShownOverTheKeyWindowATapTellsTheDelegateThenCloses) {
  auto alert = std::make_shared<UIAlertView>("Title", "A message long enough to wrap over more than one line", log, "OK");
  alert->addButtonWithTitle("Second");
  alert->addButtonWithTitle("Third");
  EXPECT_FALSE(alert->isVisible());
  // The titles are known from the start, but the button views are there only once the alert is
  // shown.
  EXPECT_EQ(alert->buttonAtIndex(0), nullptr);

  alert->show();
  ASSERT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->superview(), window.get());
  // Last among the subviews means in front of the button underneath, and covering the window's
  // whole bounds lets the alert catch touches beside its own buttons.
  EXPECT_EQ(window->subviews().back(), alert);
  EXPECT_TRUE(CGRectEqualToRect(alert->frame(), window->bounds()));
  for (long index = 0; index < 3; ++index) {
    ASSERT_NE(alert->buttonAtIndex(index), nullptr);
    EXPECT_EQ(alert->buttonAtIndex(index)->titleForState(UIControlStateNormal)->UTF8String(),
              alert->buttonTitleAtIndex(index));
  }

  window->tap(CGPointMake(5, 5));  // beside the buttons: nothing, and nothing underneath
  EXPECT_TRUE(log->clicks.empty());
  EXPECT_EQ(underneathTaps, 0);
  EXPECT_TRUE(alert->isVisible());

  tapButton(*alert, 2);
  EXPECT_EQ(log->clicks, (std::vector<long>{2}));
  EXPECT_TRUE(log->visibleWhenTold);
  EXPECT_FALSE(alert->isVisible());

  window->tap(CGPointMake(5, 5));  // the window takes touches again
  EXPECT_EQ(underneathTaps, 1);
}

// An alert that is not modal keeps nobody from what lies around it; its
// own buttons still answer.
TEST_F(AlertViewTest, ANonModalAlertLetsTheTouchesAroundItThrough) {
  auto alert = std::make_shared<UIAlertView>("Title", "Message", log, "OK");
  alert->setModal(false);
  alert->show();
  window->tap(CGPointMake(5, 5));
  EXPECT_EQ(underneathTaps, 1);
  EXPECT_TRUE(alert->isVisible());
  tapButton(*alert, 0);
  EXPECT_EQ(log->clicks, (std::vector<long>{0}));
  // Still 1: the alert's button took the second tap, and it did not fall through to the button
  // below as well.
  EXPECT_EQ(underneathTaps, 1);
  EXPECT_FALSE(alert->isVisible());
}

TEST_F(AlertViewTest, DismissingInCodeDoesNotAskTheDelegate) {
  auto alert = std::make_shared<UIAlertView>("Title", "Message", log, "OK");
  alert->show();
  // The index is that of a real button, so it is the user's tap, and not the index given, that
  // makes the delegate hear of a click.
  alert->dismissWithClickedButtonIndex(0, false);
  EXPECT_FALSE(alert->isVisible());
  EXPECT_TRUE(log->clicks.empty());
}

TEST_F(AlertViewTest, DelegateIsHeldWeakly) {
  auto alert = std::make_shared<UIAlertView>("Title", "Message", log, "OK");
  alert->show();
  std::weak_ptr<ClickLog> weak = log;
  // Once the fixture lets go of its reference, the weak pointer can expire only if the alert holds
  // no strong one.
  log.reset();
  EXPECT_TRUE(weak.expired());
  tapButton(*alert, 0);  // nobody to tell; still closes
  EXPECT_FALSE(alert->isVisible());
}

// Gives 300 lines and a closing one, 301 in all. The height comes from the line breaks, so it does
// not depend on the width at which the alert wraps.
std::string tallMessage() {
  std::string message;
  for (int line = 0; line < 300; ++line) message += "Line\n";
  return message + "end";
}

struct TallAlertCase {
  // Also becomes the last part of the test's name, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  // Without a value the alert has no cancel button, and the titles in the next field are numbered
  // from 0 and not from 1.
  std::optional<std::string> cancel;
  std::vector<std::string> more;
  UIAlertViewStyle style;
};

class TallAlertTest : public AlertViewTest, public testing::WithParamInterface<TallAlertCase> {};

// Three hundred lines are far taller than the window: the message scrolls
// under a finger within the alert, and every button (a text field's too)
// stays within the window and answers its tap.
TEST_P(TallAlertTest, TheMessageScrollsAndEveryButtonIsOnScreen) {
  const TallAlertCase& shape = GetParam();
  auto alert = std::make_shared<UIAlertView>("Title", tallMessage(), log, shape.cancel);
  for (const auto& title : shape.more) alert->addButtonWithTitle(title);
  alert->setAlertViewStyle(shape.style);
  alert->show();
  ASSERT_TRUE(alert->isVisible());

  const CGRect shown = window->bounds();
  for (long index = 0; index < alert->numberOfButtons(); ++index) {
    auto button = alert->buttonAtIndex(index);
    ASSERT_TRUE(button);
    const CGRect frame = button->convertRectToView(button->bounds(), window.get());
    EXPECT_TRUE(CGRectContainsRect(shown, frame)) << alert->buttonTitleAtIndex(index);
  }
  if (auto field = alert->textFieldAtIndex(0)) {
    EXPECT_TRUE(CGRectContainsRect(shown, field->convertRectToView(field->bounds(), window.get())));
  }

  auto texts = alert->messageScrollView();
  ASSERT_TRUE(texts);
  const CGRect textsFrame = texts->convertRectToView(texts->bounds(), window.get());
  EXPECT_TRUE(CGRectContainsRect(shown, textsFrame));
  EXPECT_GT(texts->contentSize().height, 10 * textsFrame.size.height);
  const CGPoint middle = CGPointMake(CGRectGetMidX(textsFrame), CGRectGetMidY(textsFrame));
  // The finger travels half the view's height less 5 points. For a view 200 points high that is
  // 95, comfortably over the third, about 67, that the offset must pass below.
  window->drag(middle, CGPointMake(middle.x, textsFrame.origin.y + 5));
  texts->finishScrolling();
  EXPECT_GT(texts->contentOffset().y, textsFrame.size.height / 3) << "the message follows the finger";
  EXPECT_TRUE(log->clicks.empty()) << "a drag over the message answers nothing";

  // The index depends on the shape: 0 for OneButton, 2 for ThreeButtons and 1 for TextInput.
  const long last = alert->numberOfButtons() - 1;
  tapButton(*alert, last);
  EXPECT_EQ(log->clicks, (std::vector<long>{last}));
  EXPECT_FALSE(alert->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TallAlertTest,
    testing::Values(TallAlertCase{"OneButton", std::nullopt, {"OK"}, UIAlertViewStyleDefault},
                    TallAlertCase{"ThreeButtons",
                                  "Cancel",
                                  {"OK", "Prevent this page from creating additional dialogs"},
                                  UIAlertViewStyleDefault},
                    TallAlertCase{"TextInput", "Cancel", {"OK"}, UIAlertViewStylePlainTextInput}),
    [](const testing::TestParamInfo<TallAlertCase>& info) { return std::string(info.param.name); });

TEST_F(AlertViewTest, AShortMessageDoesNotScrollAndALongButtonTitleWrapsWhole) {
  const std::string longTitle = "Prevent this page from creating additional dialogs";
  auto alert = std::make_shared<UIAlertView>("Title", "Short", log, "OK");
  alert->addButtonWithTitle(longTitle);
  alert->show();
  auto texts = alert->messageScrollView();
  ASSERT_TRUE(texts);
  // Equal heights leave nothing to scroll; a short message still has its scroll view.
  EXPECT_EQ(texts->bounds().size.height, texts->contentSize().height) << "the whole message is shown";

  auto button = alert->buttonAtIndex(1);
  ASSERT_TRUE(button);
  // The title's frame is read below, so a layout still pending has to run first.
  button->layoutIfNeeded();
  auto title = button->titleLabel();
  const CGFloat oneLine = title->font()->lineHeight();
  // One line cannot reach this height, and a title of two lines passes it even with some rounding.
  EXPECT_GT(title->frame().size.height, 1.5 * oneLine) << "two lines";
  EXPECT_LE(CGRectGetMaxX(title->frame()), button->bounds().size.width);
  EXPECT_LE(CGRectGetMaxY(title->frame()), button->bounds().size.height);
  EXPECT_EQ(title->sizeThatFits(CGSizeMake(title->frame().size.width, 0)).height, title->frame().size.height)
      << "nothing of the title is cut";
  tapButton(*alert, 1);
  EXPECT_EQ(log->clicks, (std::vector<long>{1}));
}

}  // namespace
