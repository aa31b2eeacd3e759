// The window manager's close request on a shown window ends the
// application as the system's termination does.
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ui/DisplayEvents.h"

namespace {

class HearingDelegate : public NSObject, public UIApplicationDelegate {
 public:
  void applicationWillTerminate(UIApplication*) override { ++willTerminate; }
  int willTerminate = 0;
};

TEST(WindowClose, TheCloseRequestTerminatesTheApplication) {
  // The shared application is process-wide, so the one in place is kept and put back at the end;
  // the close request meets this test's own instance instead.
  auto previous = UIApplication::sharedApplication();
  auto application = std::make_shared<UIApplication>();
  auto delegate = std::make_shared<HearingDelegate>();
  application->setDelegate(delegate);
  UIApplication::setSharedApplication(application);
  int notified = 0;
  auto observer = NSNotificationCenter::defaultCenter()->addObserverForName(
      UIApplicationWillTerminateNotification, nullptr, [&](const NSNotificationPtr&) { ++notified; });

  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->makeKeyAndVisible();
  if (window->showOnDisplay()) {
    DisplayEvents display;
    ASSERT_TRUE(display.findShownArea(5));
    display.closeRequest();
    EXPECT_TRUE(application->isTerminated());
    // Counts rather than flags, so a termination announced twice, to the delegate or to observers,
    // fails too.
    EXPECT_EQ(delegate->willTerminate, 1);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(display.findShownArea(0)) << "the window stays until the process ends";
  }
  // The callback captures the local count by reference, so it must not outlive this function.
  NSNotificationCenter::defaultCenter()->removeObserver(observer);
  UIApplication::setSharedApplication(previous);
  // GTEST_SKIP returns at once, so it comes after the clean-up above; without a display the checks
  // in the branch did not run.
  if (!window->isShownOnDisplay()) GTEST_SKIP() << "no display";
}

}  // namespace
