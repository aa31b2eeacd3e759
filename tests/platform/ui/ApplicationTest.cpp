/*
 * Takes UIApplication from launch to termination and compares what was heard with exact lists.
 * Delegates and notification observers write to one shared journal, so the order between the two
 * can be checked; it has to be cleared before the step under test. The launch functions make the
 * application and its delegate from class names, which is why the classes are registered here
 * first. The later tests turn the shared device and look at controllers that each keep a list of
 * their own rotation calls. As the device is shared between tests, they put its orientation back
 * at the end.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// What the delegates and observers of one test heard, in order.
std::vector<std::string> journal;

// Writes each callback in words of its own, while the observers write the notification's name, so
// the journal shows which of the two was told and in what order.
class JournalingDelegate : public NSObject, public UIApplicationDelegate {
 public:
  NS_DECLARE_CLASS(JournalingDelegate)
  bool applicationDidFinishLaunchingWithOptions(UIApplication* application,
                                                const std::shared_ptr<NSDictionary>&) override {
    // The state has to be read from within the callback: the application is still inactive here,
    // and already active when the launch returns.
    journal.push_back(application->applicationState() == UIApplicationStateInactive ? "launch (inactive)"
                                                                                    : "launch (wrong state)");
    return true;
  }
  void applicationDidBecomeActive(UIApplication*) override { journal.push_back("delegate: active"); }
  void applicationWillResignActive(UIApplication*) override { journal.push_back("delegate: resign"); }
  void applicationDidEnterBackground(UIApplication*) override { journal.push_back("delegate: background"); }
  void applicationWillEnterForeground(UIApplication*) override { journal.push_back("delegate: foreground"); }
  void applicationWillTerminate(UIApplication*) override { journal.push_back("delegate: terminate"); }
  void applicationDidReceiveMemoryWarning(UIApplication*) override { journal.push_back("delegate: memory"); }
};

// Ends the entry function's main loop from its own launch.
class QuittingDelegate : public NSObject, public UIApplicationDelegate {
 public:
  NS_DECLARE_CLASS(QuittingDelegate)
  bool applicationDidFinishLaunchingWithOptions(UIApplication* application,
                                                const std::shared_ptr<NSDictionary>&) override {
    auto shared = UIApplication::sharedApplication();
    // The call is posted to the main run loop and not made on the spot, so the launch can finish
    // first and the loop then meets the termination as work of its own. The block's shared pointer
    // keeps the application alive until it runs.
    NSRunLoop::mainRunLoop()->performBlock([shared] { shared->terminate(); });
    return true;
  }
};

// Adds nothing but a class of its own, by which a test can tell that the principal class name was
// used and not the plain UIApplication.
class JournalingApplication : public UIApplication {
 public:
  NS_DECLARE_CLASS(JournalingApplication)
};

// Launching looks its classes up by name among the registered ones. Without these lines the
// launches below would be refused in the same way as the unknown names are.
NS_REGISTER_CLASS(NSClassDescription::of<JournalingDelegate>());
NS_REGISTER_CLASS(NSClassDescription::of<QuittingDelegate>());
NS_REGISTER_CLASS(NSClassDescription::of<JournalingApplication, UIApplication>());
// Registered, but no application delegate: the lookup by name finds a class and must still turn it
// down.
NS_REGISTER_CLASS(NSClassDescription::of<NSObject>("NotADelegate"));

class ApplicationTest : public testing::Test {
 protected:
  void SetUp() override {
    // The journal is shared by the tests, so it may still hold lines of the one before.
    journal.clear();
    auto center = NSNotificationCenter::defaultCenter();
    for (const char* name :
         {UIApplicationDidFinishLaunchingNotification, UIApplicationDidBecomeActiveNotification,
          UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification,
          UIApplicationWillEnterForegroundNotification, UIApplicationWillTerminateNotification,
          UIApplicationDidReceiveMemoryWarningNotification}) {
      // With a null object the observer hears the notification from any sender. The token returned
      // is what TearDown needs to take the observer away again.
      tokens_.push_back(center->addObserverForName(name, nullptr, [](const NSNotificationPtr& n) {
        journal.push_back(n->name());
        // Only a notification that carries user info adds this second, indented line. The launch
        // with options does; the exact lists for the life cycle steps show that those carry none.
        if (n->userInfo()) journal.push_back("  with " + n->userInfo()->description());
      }));
    }
  }
  void TearDown() override {
    for (auto& token : tokens_) NSNotificationCenter::defaultCenter()->removeObserver(token);
  }

 private:
  std::vector<id> tokens_;
};

TEST_F(ApplicationTest, LaunchCreatesTheDelegateByNameAndAnnouncesInOrder) {
  // Registered on the main queue before the launch, as code that runs at
  // program start does: it must hear the launch.
  dispatch_async(dispatch_get_main_queue(), [] {
    NSNotificationCenter::defaultCenter()->addObserverForName(
        UIApplicationDidFinishLaunchingNotification, nullptr,
        [](const NSNotificationPtr&) { journal.push_back("early observer"); });
    journal.push_back("main queue block");
  });
  auto options = NSDictionary::withStringKeys({{"k", NSNumber::numberWithInt(1)}});
  auto application = UIApplicationLaunch(nullptr, "JournalingDelegate", options);
  ASSERT_NE(application, nullptr);
  EXPECT_EQ(application, UIApplication::sharedApplication());
  EXPECT_EQ(application->className(), "UIApplication");
  EXPECT_TRUE(isKindOf<JournalingDelegate>(std::dynamic_pointer_cast<NSObject>(application->delegate())));
  EXPECT_EQ(application->applicationState(), UIApplicationStateActive);
  // The launch is expected to have these on without the program asking for them.
  EXPECT_TRUE(UIDevice::currentDevice()->isGeneratingDeviceOrientationNotifications());

  // The queued block runs before the delegate hears of the launch, so the observer added in it is
  // in time for the notification; it comes after the fixture's observer, which was added earlier.
  // The options arrive as the notification's user info. Becoming active is the last step, delegate
  // first and observers second.
  const std::vector<std::string> expected = {
      "main queue block",
      "launch (inactive)",
      UIApplicationDidFinishLaunchingNotification,
      "  with " + options->description(),
      "early observer",
      "delegate: active",
      UIApplicationDidBecomeActiveNotification,
  };
  EXPECT_EQ(journal, expected);

  journal.clear();
  application->finishLaunching(nullptr);  // only once
  EXPECT_TRUE(journal.empty());
}

TEST_F(ApplicationTest, LifeCycleStepsTellTheDelegateThenObservers) {
  auto application = UIApplicationLaunch(nullptr, "JournalingDelegate");
  ASSERT_NE(application, nullptr);
  // One row is a call, the state it must leave behind and everything that must be heard. The rows
  // run in order on one application, each from the state the row above left, so moving or dropping
  // a row changes what the next one should expect.
  struct Step {
    const char* what;
    void (UIApplication::*step)();
    UIApplicationState after;
    std::vector<std::string> heard;
  };
  // Asking for a state already held is silent, hence the empty lists. Going to the background from
  // active resigns first, which gives four entries, and coming back gives the foreground pair and
  // then the active pair. A memory warning and termination leave the state as it was.
  const Step steps[] = {
      {"resign", &UIApplication::resignActive, UIApplicationStateInactive,
       {"delegate: resign", UIApplicationWillResignActiveNotification}},
      {"resign again", &UIApplication::resignActive, UIApplicationStateInactive, {}},
      {"activate", &UIApplication::becomeActive, UIApplicationStateActive,
       {"delegate: active", UIApplicationDidBecomeActiveNotification}},
      {"background from active", &UIApplication::enterBackground, UIApplicationStateBackground,
       {"delegate: resign", UIApplicationWillResignActiveNotification, "delegate: background",
        UIApplicationDidEnterBackgroundNotification}},
      {"background again", &UIApplication::enterBackground, UIApplicationStateBackground, {}},
      {"foreground", &UIApplication::enterForeground, UIApplicationStateActive,
       {"delegate: foreground", UIApplicationWillEnterForegroundNotification, "delegate: active",
        UIApplicationDidBecomeActiveNotification}},
      {"foreground while active", &UIApplication::enterForeground, UIApplicationStateActive, {}},
      {"memory warning", &UIApplication::receiveMemoryWarning, UIApplicationStateActive,
       {"delegate: memory", UIApplicationDidReceiveMemoryWarningNotification}},
      {"terminate", &UIApplication::terminate, UIApplicationStateActive,
       {"delegate: terminate", UIApplicationWillTerminateNotification}},
      {"terminate again", &UIApplication::terminate, UIApplicationStateActive, {}},
  };
  // Drops the lines of the launch, so that the first row is compared with its own entries alone.
  journal.clear();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    (application.get()->*s.step)();
    EXPECT_EQ(application->applicationState(), s.after);
    EXPECT_EQ(journal, s.heard);
    journal.clear();
  }
}

TEST_F(ApplicationTest, TheDesktopsReportOfMemoryPressureIsAMemoryWarning) {
  auto application = UIApplicationLaunch(nullptr, "JournalingDelegate");
  ASSERT_NE(application, nullptr);
  journal.clear();
  // What the system's low-memory service makes the desktop's memory
  // monitor say, at each of its levels.
  GMemoryMonitor* monitor = g_memory_monitor_dup_default();
  ASSERT_NE(monitor, nullptr);
  for (auto level : {G_MEMORY_MONITOR_WARNING_LEVEL_LOW, G_MEMORY_MONITOR_WARNING_LEVEL_MEDIUM,
                     G_MEMORY_MONITOR_WARNING_LEVEL_CRITICAL}) {
    SCOPED_TRACE(level);
    // Emitted on the default monitor, the object the application listens to, so no real shortage
    // of memory is needed to set the warning off.
    g_signal_emit_by_name(monitor, "low-memory-warning", level);
    // The warning may come only when the main loop turns, so the loop is run until both the
    // delegate's and the observer's entries are in.
    EXPECT_TRUE(runMainLoopUntil([] { return journal.size() >= 2; }));
    EXPECT_EQ(journal, (std::vector<std::string>{"delegate: memory", UIApplicationDidReceiveMemoryWarningNotification}));
    journal.clear();
  }
  // The dup function hands its caller a reference of its own, which is given back here.
  g_object_unref(monitor);
}

TEST_F(ApplicationTest, ClassNamesThatGiveNoSuitableClassAreRefused) {
  // A null principal asks for the plain UIApplication and a null delegate for none at all, so each
  // row has just one name to be refused.
  struct Case {
    const char* principal;
    const char* delegate;
    const char* logged;
  };
  // For the delegate and for the application alike there is an unknown name and a registered class
  // of the wrong kind. The third row names a class that is good as a delegate but not as an
  // application, and the message says that it is the application's name that failed.
  const Case cases[] = {
      {nullptr, "NoSuchDelegate", "No application delegate class named NoSuchDelegate"},
      {nullptr, "NotADelegate", "No application delegate class named NotADelegate"},
      {"JournalingDelegate", "JournalingDelegate", "No application class named JournalingDelegate"},
      {"NoSuchApplication", nullptr, "No application class named NoSuchApplication"},
  };
  // Whatever earlier tests left as the shared application, null included, must still be there at
  // the end: a refused launch may not replace it.
  auto before = UIApplication::sharedApplication();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    LogCapture log;
    EXPECT_EQ(UIApplicationLaunch(c.principal, c.delegate), nullptr);
    // The argument list takes plain char pointers, so the name lies in an array that can be
    // written to and not in a literal; the list ends in null as that of main does.
    char name[] = "app";
    char* argv[] = {name, nullptr};
    // A refusal comes back as status 1 without the main loop being entered; nothing in these rows
    // would end the loop.
    EXPECT_EQ(UIApplicationMain(1, argv, c.principal, c.delegate), 1);
    EXPECT_TRUE(log.contains(c.logged));
  }
  EXPECT_EQ(UIApplication::sharedApplication(), before);
}

TEST_F(ApplicationTest, PrincipalClassIsMadeByName) {
  auto application = UIApplicationLaunch("JournalingApplication", nullptr);
  ASSERT_NE(application, nullptr);
  EXPECT_TRUE(isKindOf<JournalingApplication>(application));
  // A null delegate name is no error: the application launches all the same and has no delegate.
  EXPECT_EQ(application->delegate(), nullptr);
  EXPECT_TRUE(application->isLaunched());
}

// The library's own registrations are listed beside the program's.
TEST(ApplicationClass, IsListedAmongTheRegisteredClasses) {
  std::vector<std::string> names;
  for (const NSClass* cls : NSRegisteredClasses()) names.push_back(cls->name());
  for (const char* expected : {"UIApplication", "JournalingApplication"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
}

TEST_F(ApplicationTest, EntryFunctionRunsTheMainLoopUntilTermination) {
  char name[] = "app";
  char* argv[] = {name, nullptr};
  // Returns only because QuittingDelegate has posted a termination during the launch. Status 0
  // stands for a run that ended this way, against 1 for a launch that was refused.
  EXPECT_EQ(UIApplicationMain(1, argv, nullptr, "QuittingDelegate"), 0);
  auto application = UIApplication::sharedApplication();
  EXPECT_TRUE(application->isLaunched());
  EXPECT_TRUE(application->isTerminated());
  // The observers are told after the delegate, so the notification is the last line of the whole
  // run.
  EXPECT_EQ(journal.back(), UIApplicationWillTerminateNotification);
}

TEST(ApplicationBackgroundTasks, ExpiryRunsTheHandlersOfRunningTasks) {
  // Made directly and never launched: background tasks need neither a delegate nor the main loop.
  auto application = std::make_shared<UIApplication>();
  int expired = 0;
  // Declared ahead of the handler, which captures it by reference and reads it only at expiry,
  // when the identifier has long been assigned. A copy would have kept the 0 and ended nothing.
  UIBackgroundTaskIdentifier first = 0;
  first = application->beginBackgroundTaskWithExpirationHandler([&] {
    ++expired;
    application->endBackgroundTask(first);
  });
  // Adds 10 where the first handler adds 1, so the total tells which of them ran: 1 for the first
  // alone, 10 for the second alone, 11 for both.
  auto second = application->beginBackgroundTaskWithExpirationHandler([&] { expired += 10; });
  EXPECT_NE(first, UIBackgroundTaskInvalid);
  EXPECT_NE(second, first);
  EXPECT_EQ(application->runningBackgroundTaskCount(), 2u);

  application->endBackgroundTask(second);
  // Ends nothing: the first task must still be running to expire on the next line.
  application->endBackgroundTask(UIBackgroundTaskInvalid);
  // Only the first task is left, so the total comes to 1. Its handler ends its own task while the
  // application is going through the tasks, so expiry has to bear that change.
  application->expireBackgroundTasks();
  EXPECT_EQ(expired, 1);
  EXPECT_EQ(application->runningBackgroundTaskCount(), 0u);
}

}  // namespace

namespace {

// Allows the interface to turn to whatever side but portrait upside down, and writes down the
// rotation calls it gets. Noting the status bar's orientation at the time shows on which side of
// the change a call falls: the will call still sees the old one, the animate call already the new
// one.
class TurningController : public UIViewController {
 public:
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override {
    return orientation != UIInterfaceOrientationPortraitUpsideDown;
  }
  void willRotateToInterfaceOrientation(UIInterfaceOrientation orientation, double) override {
    // The orientations are written as their enumeration values. In the expected strings 1 is
    // portrait and 3 is landscape right, so "will 3 from 1" is a turn out of portrait.
    heard.push_back("will " + std::to_string(orientation) + " from " +
                    std::to_string(UIApplication::sharedApplication()->statusBarOrientation()));
  }
  void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation, double) override {
    heard.push_back("animate " + std::to_string(orientation) + " at " +
                    std::to_string(UIApplication::sharedApplication()->statusBarOrientation()));
  }
  void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override {
    heard.push_back("did from " + std::to_string(from));
  }
  std::vector<std::string> heard;
};

TEST_F(ApplicationTest, TheInterfaceFollowsTheDeviceWhereTheRootControllerAllows) {
  auto application = UIApplicationLaunch(nullptr, "JournalingDelegate");
  ASSERT_NE(application, nullptr);
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
  auto root = std::make_shared<TurningController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  EXPECT_EQ(application->keyWindow(), window.get());

  auto device = UIDevice::currentDevice();
  const UIDeviceOrientation before = device->orientation();
  // An earlier test or the desktop may have left another side up, and the strings below count on
  // starting from portrait.
  device->setOrientation(UIDeviceOrientationPortrait);
  struct Turn {
    UIDeviceOrientation device;
    UIInterfaceOrientation interface;
    std::vector<std::string> heard;
  };
  // The interface turns against the device, so that it stays upright: landscape left on the device
  // is landscape right on the screen. Face up names no side and upside down is refused by the
  // controller, so both leave the interface where it was and are silent; the return to portrait
  // therefore still starts from 3.
  const Turn turns[] = {
      {UIDeviceOrientationLandscapeLeft,
       UIInterfaceOrientationLandscapeRight,
       {"will 3 from 1", "animate 3 at 3", "did from 1"}},
      {UIDeviceOrientationFaceUp, UIInterfaceOrientationLandscapeRight, {}},
      {UIDeviceOrientationPortraitUpsideDown, UIInterfaceOrientationLandscapeRight, {}},
      {UIDeviceOrientationPortrait, UIInterfaceOrientationPortrait, {"will 1 from 3", "animate 1 at 1", "did from 3"}},
  };
  for (const auto& t : turns) {
    root->heard.clear();
    device->setOrientation(t.device);
    EXPECT_EQ(application->statusBarOrientation(), t.interface) << t.device;
    EXPECT_EQ(root->heard, t.heard) << t.device;
  }
  device->setOrientation(before);
}

// Agrees to every turn but supports portrait only, as the photo browser does.
class PortraitOnlyController : public TurningController {
 public:
  // The yes or no answer is inherited and still agrees to landscape, so it is this mask alone that
  // holds the interface back.
  unsigned long supportedInterfaceOrientations() const override { return UIInterfaceOrientationMaskPortrait; }
};

TEST_F(ApplicationTest, TheTopScreensSupportedOrientationsBoundTheTurn) {
  auto application = UIApplicationLaunch(nullptr, "JournalingDelegate");
  ASSERT_NE(application, nullptr);
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
  auto bottom = std::make_shared<TurningController>();
  auto navigation = UINavigationController::withRootViewController(bottom);
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  auto device = UIDevice::currentDevice();
  const UIDeviceOrientation before = device->orientation();
  device->setOrientation(UIDeviceOrientationPortrait);

  auto top = std::make_shared<PortraitOnlyController>();
  navigation->pushViewController(top, false);
  device->setOrientation(UIDeviceOrientationLandscapeLeft);
  // The window's root is the navigation controller, but the screen on top of its stack is the one
  // asked; the one below it would have turned.
  EXPECT_EQ(application->statusBarOrientation(), UIInterfaceOrientationPortrait);
  EXPECT_TRUE(top->heard.empty());
  // Upright again before the pop, so that the landscape set after it is a fresh change of the
  // device and not a repeat.
  device->setOrientation(UIDeviceOrientationPortrait);

  navigation->popViewControllerAnimated(false);
  device->setOrientation(UIDeviceOrientationLandscapeLeft);
  EXPECT_EQ(application->statusBarOrientation(), UIInterfaceOrientationLandscapeRight);
  device->setOrientation(before);
}

// A portrait-only root under a screen that turns: once the turning screen
// goes, the application comes back to portrait without waiting for the
// device to move; a root that turns keeps the device's way.
TEST_F(ApplicationTest, DismissingTheTurningScreenBringsBackAnOrientationTheNewTopSupports) {
  auto application = UIApplicationLaunch(nullptr, "JournalingDelegate");
  ASSERT_NE(application, nullptr);
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
  auto device = UIDevice::currentDevice();
  const UIDeviceOrientation before = device->orientation();
  struct Case {
    const char* name;
    std::shared_ptr<TurningController> root;
    UIInterfaceOrientation afterDismissal;
    // What the root must hear during the dismissal alone.
    std::vector<std::string> rootHeard;
  };
  // The device is still in landscape when the turning screen goes. The first root does not support
  // that, so the interface goes back from 3 to 1 and the root hears all three calls. The second
  // root supports it, so nothing turns and nothing is heard.
  const Case cases[] = {
      {"portrait-only root", std::make_shared<PortraitOnlyController>(), UIInterfaceOrientationPortrait,
       {"will 1 from 3", "animate 1 at 1", "did from 3"}},
      {"turning root", std::make_shared<TurningController>(), UIInterfaceOrientationLandscapeRight, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The row before leaves the device in landscape. Without this the turn further down would be
    // no change, and this row's root would not start upright.
    device->setOrientation(UIDeviceOrientationPortrait);
    window->setRootViewController(c.root);
    window->makeKeyAndVisible();
    auto turning = std::make_shared<TurningController>();
    c.root->presentViewController(turning, false);
    device->setOrientation(UIDeviceOrientationLandscapeLeft);
    // The dismissal proves nothing unless the interface did turn under the presented screen, so
    // the test stops here if it did not.
    ASSERT_EQ(application->statusBarOrientation(), UIInterfaceOrientationLandscapeRight);
    // The root hears the turn into landscape too; those calls are dropped to leave only what the
    // dismissal causes.
    c.root->heard.clear();
    turning->dismissViewControllerAnimated(false);
    EXPECT_EQ(application->statusBarOrientation(), c.afterDismissal);
    EXPECT_EQ(c.root->heard, c.rootHeard);
  }
  device->setOrientation(before);
}

// Turns to nothing but portrait, as an application that stays upright.
class UprightController : public TurningController {
 public:
  // Refuses landscape by the yes or no answer, where PortraitOnlyController does so by its mask,
  // so the tests cover both ways of saying no.
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override {
    return orientation == UIInterfaceOrientationPortrait;
  }
};

// A screen presented over the root is what the user sees: it decides the
// turn, over a root that would decide otherwise, and the root and every
// screen presented over it hear the turn.
TEST_F(ApplicationTest, TheScreenPresentedOnTopDecidesTheTurnAndEveryScreenHearsIt) {
  auto application = UIApplicationLaunch(nullptr, "JournalingDelegate");
  ASSERT_NE(application, nullptr);
  auto device = UIDevice::currentDevice();
  const UIDeviceOrientation before = device->orientation();
  device->setOrientation(UIDeviceOrientationPortrait);
  const std::vector<std::string> turned = {"will 3 from 1", "animate 3 at 3", "did from 1"};
  const std::vector<std::string> nothing;
  struct Case {
    const char* name;
    std::shared_ptr<TurningController> root, presented;
    bool turns;
  };
  // In each row the root and the presented screen would decide differently, so the outcome shows
  // whose answer counted. The upright root alone would have stayed in portrait, and the turning
  // root alone would have gone to landscape.
  const Case cases[] = {
      {"a turning screen over an upright root", std::make_shared<UprightController>(),
       std::make_shared<TurningController>(), true},
      {"a portrait-only screen over a turning root", std::make_shared<TurningController>(),
       std::make_shared<PortraitOnlyController>(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    window->setRootViewController(c.root);
    window->makeKeyAndVisible();
    c.root->presentViewController(c.presented, false);
    ASSERT_EQ(c.root->presentedViewController(), c.presented);

    device->setOrientation(UIDeviceOrientationLandscapeLeft);
    EXPECT_EQ(application->statusBarOrientation(),
              c.turns ? UIInterfaceOrientationLandscapeRight : UIInterfaceOrientationPortrait);
    EXPECT_EQ(c.root->heard, c.turns ? turned : nothing);
    EXPECT_EQ(c.presented->heard, c.turns ? turned : nothing);

    // Called on the root that presented the screen, and not on the screen itself as in the test
    // before. The device then goes back upright, so the next row starts from portrait.
    c.root->dismissViewControllerAnimated(false);
    device->setOrientation(UIDeviceOrientationPortrait);
    EXPECT_EQ(application->statusBarOrientation(), UIInterfaceOrientationPortrait) << "the root turns back alone";
  }
  device->setOrientation(before);
}

}  // namespace
