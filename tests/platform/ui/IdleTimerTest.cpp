// The idle timer against a screen-saver service on a session bus of the
// test's own: disabling it inhibits the session's idle, enabling it lets go.
#include <gtest/gtest.h>

#include "platform/ui/UIApplication.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/PrivateScreenSaver.h"

namespace {

const std::string kInhibit = "Inhibit platform_ui_tests The application has disabled its idle timer.";

class IdleTimerTest : public testing::Test {
 protected:
  // The application object is shared by the tests, so a timer left disabled would carry over into
  // the next one. The loop runs a little to let the release go out while the service still exists.
  void TearDown() override {
    application->setIdleTimerDisabled(false);
    runMainLoopFor(0.05);
  }
  // More calls than asked for also satisfy the wait; the tests catch extra ones by comparing the
  // whole list afterwards.
  bool waitForCalls(std::size_t count) {
    return runMainLoopUntil([&] { return screenSaver.calls().size() >= count; }, 5);
  }

  PrivateScreenSaver screenSaver;
  std::shared_ptr<UIApplication> application = UIApplication::sharedApplication();
};

TEST_F(IdleTimerTest, DisablingItInhibitsTheSessionsIdleUntilItIsEnabledAgain) {
  ASSERT_TRUE(screenSaver.isRunning());
  application->setIdleTimerDisabled(true);
  EXPECT_TRUE(application->isIdleTimerDisabled());
  ASSERT_TRUE(waitForCalls(1));
  // Disabling twice must not inhibit twice: the list at the end holds a single inhibit.
  application->setIdleTimerDisabled(true);
  application->setIdleTimerDisabled(false);
  EXPECT_FALSE(application->isIdleTimerDisabled());
  ASSERT_TRUE(waitForCalls(2));
  // Gives a stray further call time to arrive before the list is compared.
  runMainLoopFor(0.1);
  EXPECT_EQ(screenSaver.calls(), (std::vector<std::string>{kInhibit, "UnInhibit 1"}));
}

// Enabled again before the service answered: the cookie that comes is let go.
TEST_F(IdleTimerTest, AnInhibitAnsweredAfterTheTimerCameBackIsLetGo) {
  ASSERT_TRUE(screenSaver.isRunning());
  application->setIdleTimerDisabled(true);
  // The main loop does not run between these two calls, so the answer to the first cannot have
  // been handled yet.
  application->setIdleTimerDisabled(false);
  ASSERT_TRUE(waitForCalls(2));
  application->setIdleTimerDisabled(true);
  ASSERT_TRUE(waitForCalls(3));
  runMainLoopFor(0.1);
  EXPECT_EQ(screenSaver.calls(), (std::vector<std::string>{kInhibit, "UnInhibit 1", kInhibit}));
}

TEST(IdleTimer, WithoutASessionBusOnlyTheSettingChanges) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied, because the pointer from getenv need not survive the unsetenv.
  const std::string saved = address ? address : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  auto application = UIApplication::sharedApplication();
  application->setIdleTimerDisabled(true);
  EXPECT_TRUE(application->isIdleTimerDisabled());
  application->setIdleTimerDisabled(false);
  EXPECT_FALSE(application->isIdleTimerDisabled());
  // A variable that was not set stays unset rather than becoming empty.
  if (address) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

}  // namespace
