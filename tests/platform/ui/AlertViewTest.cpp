#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIWindow.h"

namespace {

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
    underneath->addTarget(nullptr, [this](UIControl*, UIEvent*) { ++underneathTaps; }, UIControlEventTouchUpInside);
  }

  void tapButton(UIAlertView& alert, long index) {
    auto button = alert.buttonAtIndex(index);
    ASSERT_NE(button, nullptr) << index;
    CGRect bounds = button->bounds();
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
  for (long outside : {-1L, 2L}) EXPECT_EQ(withCancel.buttonTitleAtIndex(outside), "") << outside;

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
  EXPECT_EQ(alert->buttonAtIndex(0), nullptr);

  alert->show();
  ASSERT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->superview(), window.get());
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

TEST_F(AlertViewTest, DismissingInCodeDoesNotAskTheDelegate) {
  auto alert = std::make_shared<UIAlertView>("Title", "Message", log, "OK");
  alert->show();
  alert->dismissWithClickedButtonIndex(0, false);
  EXPECT_FALSE(alert->isVisible());
  EXPECT_TRUE(log->clicks.empty());
}

TEST_F(AlertViewTest, DelegateIsHeldWeakly) {
  auto alert = std::make_shared<UIAlertView>("Title", "Message", log, "OK");
  alert->show();
  std::weak_ptr<ClickLog> weak = log;
  log.reset();
  EXPECT_TRUE(weak.expired());
  tapButton(*alert, 0);  // nobody to tell; still closes
  EXPECT_FALSE(alert->isVisible());
}

}  // namespace
