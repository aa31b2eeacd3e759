#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIApplication.h"

namespace {

// Screens that lay themselves out around the status bar follow its frame
// notification, so every real change must post it and repeats must not.
TEST(StatusBar, EveryChangeOfItsFramePostsOnceAndRepeatsPostNothing) {
  auto application = std::make_shared<UIApplication>();
  int posted = 0;
  auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
      UIApplicationDidChangeStatusBarFrameNotification, application.get(), [&](const NSNotificationPtr&) { ++posted; });

  struct Change {
    std::string what;
    std::function<void()> apply;
    int posts;
  };
  const std::vector<Change> changes = {
      {"hide", [&] { application->setStatusBarHidden(true); }, 1},
      {"hide again", [&] { application->setStatusBarHidden(true, UIStatusBarAnimationFade); }, 0},
      {"show", [&] { application->setStatusBarHidden(false); }, 1},
      {"turn to landscape", [&] { application->setStatusBarOrientation(UIInterfaceOrientationLandscapeLeft); }, 1},
      {"same orientation", [&] { application->setStatusBarOrientation(UIInterfaceOrientationLandscapeLeft); }, 0},
      {"back to portrait", [&] { application->setStatusBarOrientation(UIInterfaceOrientationPortrait); }, 1},
      {"idle timer", [&] { application->setIdleTimerDisabled(true); }, 0},
  };
  for (const auto& change : changes) {
    posted = 0;
    change.apply();
    EXPECT_EQ(posted, change.posts) << change.what;
  }
  EXPECT_FALSE(application->isStatusBarHidden());
  EXPECT_EQ(application->statusBarOrientation(), UIInterfaceOrientationPortrait);
  EXPECT_TRUE(application->isIdleTimerDisabled());
  // The session's idle is inhibited for the whole process, whichever
  // application object asked: left inhibited, a later test that asks for it
  // finds it asked already and the screen-saver service hears nothing.
  application->setIdleTimerDisabled(false);
  NSNotificationCenter::defaultCenter()->removeObserver(token);
}

}  // namespace
