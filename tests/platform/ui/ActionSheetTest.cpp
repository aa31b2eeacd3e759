/*
 * Checks how an action sheet numbers its buttons, where it places them, and in which order it
 * calls its delegate. The fixture puts a host view into a key window, and taps go through that
 * window as a user's would. SheetLog turns each delegate call into a line of text, so a test can
 * compare the whole sequence at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIWindow.h"

namespace {

// Each entry also notes whether the sheet was still visible at the time of the call, as in
// "clicked 1 shown", so both the order and the moment of a call are checked.
class SheetLog : public UIActionSheetDelegate {
 public:
  void actionSheetClickedButtonAtIndex(UIActionSheet* sheet, long index) override {
    events.push_back("clicked " + std::to_string(index) + (sheet->isVisible() ? " shown" : " gone"));
  }
  void actionSheetWillDismissWithButtonIndex(UIActionSheet* sheet, long index) override {
    events.push_back("will " + std::to_string(index) + (sheet->isVisible() ? " shown" : " gone"));
  }
  void actionSheetDidDismissWithButtonIndex(UIActionSheet* sheet, long index) override {
    events.push_back("did " + std::to_string(index) + (sheet->isVisible() ? " shown" : " gone"));
  }
  std::vector<std::string> events;
};

class ActionSheetTest : public testing::Test {
 protected:
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(host);
  }

  // Taps the middle of the button in window coordinates, so the touch has to find its way to the
  // button. The sheet must be on screen: after dismissal buttonAtIndex gives null and the
  // assertion ends the tap.
  void tapButton(UIActionSheet& sheet, long index) {
    auto button = sheet.buttonAtIndex(index);
    ASSERT_NE(button, nullptr) << index;
    CGRect bounds = button->bounds();
    window->tap(button->convertPointToView(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), window.get()));
  }

  // There is no destructive button, so the other buttons start at 0 and Cancel comes last: with
  // one other button, Cancel has index 1.
  std::shared_ptr<UIActionSheet> sheet(std::vector<std::string> others) {
    return std::make_shared<UIActionSheet>("", log, "Cancel", std::nullopt, others);
  }

  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  std::shared_ptr<UIView> host = std::make_shared<UIView>(CGRectMake(0, 20, 320, 460));
  std::shared_ptr<SheetLog> log = std::make_shared<SheetLog>();
};

TEST_F(ActionSheetTest, ButtonIndexesRunDestructiveOthersThenCancel) {
  struct Case {
    const char* name;
    std::optional<std::string> cancel, destructive;
    std::vector<std::string> others;
    // An index of -1 stands for a kind of button the sheet does not have.
    long cancelIndex, destructiveIndex, firstOtherIndex;
    std::vector<std::string> titles;
  };
  // With all kinds present, "Delete" takes 0, "Save" and "Copy" take 1 and 2, and "Cancel" takes
  // 3. Without a destructive button the others move up to start at 0.
  const Case cases[] = {
      {"all kinds", "Cancel", "Delete", {"Save", "Copy"}, 3, 0, 1, {"Delete", "Save", "Copy", "Cancel"}},
      {"others and cancel", "Cancel", std::nullopt, {"Save"}, 1, -1, 0, {"Save", "Cancel"}},
      {"cancel alone", "Cancel", std::nullopt, {}, 0, -1, -1, {"Cancel"}},
      {"no cancel", std::nullopt, std::nullopt, {"Save"}, -1, -1, 0, {"Save"}},
  };
  for (const auto& c : cases) {
    UIActionSheet sheet("", nullptr, c.cancel, c.destructive, c.others);
    EXPECT_EQ(sheet.cancelButtonIndex(), c.cancelIndex) << c.name;
    EXPECT_EQ(sheet.destructiveButtonIndex(), c.destructiveIndex) << c.name;
    EXPECT_EQ(sheet.firstOtherButtonIndex(), c.firstOtherIndex) << c.name;
    ASSERT_EQ(sheet.numberOfButtons(), static_cast<long>(c.titles.size())) << c.name;
    for (long i = 0; i < sheet.numberOfButtons(); ++i) EXPECT_EQ(sheet.buttonTitleAtIndex(i), c.titles[i]) << c.name;
    // An index one past the last button gives an empty title.
    EXPECT_EQ(sheet.buttonTitleAtIndex(sheet.numberOfButtons()), "") << c.name;
  }
}

TEST_F(ActionSheetTest, ATappedButtonIsReportedThenTheSheetGoes) {
  auto shown = sheet({"Save", "Copy"});
  shown->showInView(host);
  ASSERT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->superview(), host.get());
  tapButton(*shown, 1);
  // The sheet is still up for the first two calls and has gone by the last one.
  EXPECT_EQ(log->events, (std::vector<std::string>{"clicked 1 shown", "will 1 shown", "did 1 gone"}));
  EXPECT_FALSE(shown->isVisible());
  EXPECT_EQ(shown->buttonAtIndex(1), nullptr);
}

TEST_F(ActionSheetTest, TheCancelButtonSitsBelowTheOthersAndEveryButtonIsOnScreen) {
  auto shown = sheet({"Save", "Copy", "Email"});
  shown->setActionSheetStyle(UIActionSheetStyleBlackTranslucent);
  shown->showInView(host);
  CGFloat lowestOther = 0;
  for (long i = 0; i < shown->numberOfButtons(); ++i) {
    // The frame is taken in window coordinates, because the sheet sits in a host view that starts
    // 20 points down.
    CGRect frame = shown->buttonAtIndex(i)->convertRectToView(shown->buttonAtIndex(i)->bounds(), window.get());
    EXPECT_TRUE(CGRectContainsRect(window->bounds(), frame)) << i;
    // Keeps the lowest edge among the other buttons, which the top of the cancel button has to
    // clear.
    if (i != shown->cancelButtonIndex()) lowestOther = std::max(lowestOther, CGRectGetMaxY(frame));
  }
  auto cancel = shown->buttonAtIndex(shown->cancelButtonIndex());
  EXPECT_GT(cancel->convertRectToView(cancel->bounds(), window.get()).origin.y, lowestOther);
}

TEST_F(ActionSheetTest, DismissingInCodeSkipsTheClickAndNeedsAShownSheet) {
  auto shown = sheet({"Save"});
  // The sheet has not been shown yet, so this call must do nothing and the delegate must hear
  // nothing.
  shown->dismissWithClickedButtonIndex(shown->cancelButtonIndex(), true);
  EXPECT_TRUE(log->events.empty());
  shown->showInView(host);
  // Dismissing from code gives the will and did calls but no click, since nobody tapped a button.
  shown->dismissWithClickedButtonIndex(shown->cancelButtonIndex(), true);
  EXPECT_EQ(log->events, (std::vector<std::string>{"will 1 shown", "did 1 gone"}));
}

TEST_F(ActionSheetTest, AViewOutOfAnyWindowShowsNothingAndABarItemShowsOverTheKeyWindow) {
  auto shown = sheet({"Save"});
  // This view belongs to no window, so the sheet has nowhere to appear and stays hidden.
  shown->showInView(std::make_shared<UIView>(CGRectMake(0, 0, 100, 100)));
  EXPECT_FALSE(shown->isVisible());
  // The item sits in no bar, so the sheet goes over the key window, which SetUp made. The same
  // sheet can still be shown after the attempt that did nothing.
  shown->showFromBarButtonItem(std::make_shared<UIBarButtonItem>(), true);
  EXPECT_EQ(shown->superview(), window.get());
  tapButton(*shown, 0);
  EXPECT_EQ(log->events.front(), "clicked 0 shown");
}

}  // namespace
