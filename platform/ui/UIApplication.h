#pragma once
// The application object: one per process, reached through
// sharedApplication, holding the delegate that the entry function created
// from its class name, the application's state, and the process-wide
// settings of the status bar, the idle timer and background tasks.
//
// The life cycle is driven from outside the application, as the system
// would: launch (inactive, the delegate's launch operation, the
// did-finish-launching notification, then active), resigning and regaining
// activity, the background and the foreground, memory warnings and
// termination. Each step tells the delegate first and then posts its
// notification with the application as object.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/UIDevice.h"
#include "platform/graphics/CGGeometry.h"

class MemoryPressureWatch;
class UIApplication;
class UIViewController;
class UIWindow;

enum UIApplicationState : long {
  UIApplicationStateActive = 0,
  UIApplicationStateInactive = 1,
  UIApplicationStateBackground = 2,
};

enum UIStatusBarStyle : long {
  UIStatusBarStyleDefault = 0,
  UIStatusBarStyleLightContent = 1,
};

enum UIStatusBarAnimation : long {
  UIStatusBarAnimationNone = 0,
  UIStatusBarAnimationFade = 1,
  UIStatusBarAnimationSlide = 2,
};

using UIBackgroundTaskIdentifier = unsigned long;
inline constexpr UIBackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

extern const char* const UIApplicationDidFinishLaunchingNotification;
extern const char* const UIApplicationDidBecomeActiveNotification;
extern const char* const UIApplicationWillResignActiveNotification;
extern const char* const UIApplicationDidEnterBackgroundNotification;
extern const char* const UIApplicationWillEnterForegroundNotification;
extern const char* const UIApplicationWillTerminateNotification;
extern const char* const UIApplicationDidReceiveMemoryWarningNotification;
// Posted with the application as object whenever the status bar's frame
// changes: when it is hidden or shown, and when it turns with the interface.
extern const char* const UIApplicationDidChangeStatusBarFrameNotification;

// Every operation is optional: the defaults do nothing (and launching
// answers YES). A delegate class derives from NSObject as well, so the
// entry function can make it by name.
class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;
  virtual bool applicationDidFinishLaunchingWithOptions(UIApplication* application,
                                                        const std::shared_ptr<NSDictionary>& launchOptions) {
    return true;
  }
  virtual void applicationDidBecomeActive(UIApplication* application) {}
  virtual void applicationWillResignActive(UIApplication* application) {}
  virtual void applicationDidEnterBackground(UIApplication* application) {}
  virtual void applicationWillEnterForeground(UIApplication* application) {}
  virtual void applicationWillTerminate(UIApplication* application) {}
  virtual void applicationDidReceiveMemoryWarning(UIApplication* application) {}
};

class UIApplication : public NSObject {
 public:
  // The running application; a plain one is made on first use when no
  // entry function has launched one (so code that runs outside a launched
  // application may ask for it too).
  static std::shared_ptr<UIApplication> sharedApplication();
  // Makes `application` the shared one (the entry function does this).
  static void setSharedApplication(const std::shared_ptr<UIApplication>& application);

  UIApplication();
  ~UIApplication() override;
  NS_DECLARE_CLASS(UIApplication)

  // The application keeps its delegate for its own life.
  std::shared_ptr<UIApplicationDelegate> delegate() const;
  void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate);

  UIApplicationState applicationState() const;
  bool isLaunched() const;
  bool isTerminated() const;

  // --- life cycle, as the system drives it (main thread) ---
  // Inactive, the delegate's launch operation, the did-finish-launching
  // notification with the options as user info, then active. Only the
  // first call launches.
  void finishLaunching(const std::shared_ptr<NSDictionary>& launchOptions);
  // Active to inactive.
  void resignActive();
  // Inactive (or active) to active.
  void becomeActive();
  // To the background, resigning activity first when active.
  void enterBackground();
  // From the background to inactive, then active.
  void enterForeground();
  // The delegate's memory-warning operation and its notification; sent
  // when the desktop reports memory pressure, from launch on.
  void receiveMemoryWarning();
  // The delegate's will-terminate operation and its notification, once;
  // ends the main loop of UIApplicationMain.
  void terminate();

  // The window that takes key input, and every window, front-most last.
  UIWindow* keyWindow() const;
  std::vector<UIWindow*> windows() const;

  // --- process-wide settings ---
  // Changes of the status bar's hidden state and orientation post
  // UIApplicationDidChangeStatusBarFrameNotification; setting the value it
  // already has posts nothing.
  bool isStatusBarHidden() const;
  void setStatusBarHidden(bool hidden, UIStatusBarAnimation animation = UIStatusBarAnimationNone);
  // The strip the status bar covers along the top of the screen; empty
  // while it is hidden.
  CGRect statusBarFrame() const;
  UIStatusBarStyle statusBarStyle() const;
  void setStatusBarStyle(UIStatusBarStyle style, bool animated = false);
  UIInterfaceOrientation statusBarOrientation() const;
  void setStatusBarOrientation(UIInterfaceOrientation orientation);
  // The screen on top of the key window changed (one was presented or
  // dismissed): an orientation it does not support turns to the device's
  // when it takes that, else to the first it supports, portrait first.
  void topScreenChanged();
  bool isIdleTimerDisabled() const;
  // While the idle timer is disabled the desktop session is kept from going
  // idle (its screen saver inhibited). Main thread.
  void setIdleTimerDisabled(bool disabled);
  bool isNetworkActivityIndicatorVisible() const;
  void setNetworkActivityIndicatorVisible(bool visible);

  // Whether some application on this machine handles the URL's scheme
  // (compared without letter case): only web addresses are taken.
  bool canOpenURL(const NSURLPtr& url) const;
  // Leaves the application for the URL: hands it to the desktop's
  // application for its scheme. False, with nothing opened, when no
  // application takes it (canOpenURL).
  bool openURL(const NSURLPtr& url);

  // Background tasks: a running task keeps the application from being
  // suspended; its expiry handler runs when the system ends the grace time
  // (expireBackgroundTasks). Identifiers are never UIBackgroundTaskInvalid.
  UIBackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
  // Ends a running task; unknown identifiers are ignored.
  void endBackgroundTask(UIBackgroundTaskIdentifier identifier);
  std::size_t runningBackgroundTaskCount() const;
  // Runs the expiry handler of every running task (which should end it).
  void expireBackgroundTasks();

 private:
  // Tells the delegate through `step`, then posts the notification.
  void announce(const char* notification, void (UIApplicationDelegate::*step)(UIApplication*));
  void setState(UIApplicationState state);
  void statusBarFrameChanged();
  // Follows the device into an interface orientation that the top screen
  // of the key window allows (the root view controller, or the controller
  // presented last over it: it agrees to turn, and the orientation is in its
  // supported mask), telling the root and every presented one before and after.
  void deviceOrientationChanged();
  // Turns the status bar and tells the screens, root first, before and after.
  void turn(UIInterfaceOrientation orientation, const std::vector<std::shared_ptr<UIViewController>>& screens);

  mutable std::mutex lock_;
  std::shared_ptr<UIApplicationDelegate> delegate_;
  std::unique_ptr<MemoryPressureWatch> memoryPressureWatch_;
  UIApplicationState state_ = UIApplicationStateInactive;
  id orientationObserver_;
  bool launched_ = false;
  bool terminated_ = false;
  bool statusBarHidden_ = false;
  UIStatusBarStyle statusBarStyle_ = UIStatusBarStyleDefault;
  UIInterfaceOrientation statusBarOrientation_ = UIInterfaceOrientationPortrait;
  bool idleTimerDisabled_ = false;
  UIBackgroundTaskIdentifier lastBackgroundTask_ = UIBackgroundTaskInvalid;
  std::map<UIBackgroundTaskIdentifier, std::function<void()>> backgroundTasks_;
};

// The entry function: makes the application (of the principal class, or a
// plain UIApplication when none is named) and its delegate (of the delegate
// class, looked up by name), launches on the main run loop's first turn and
// runs the main loop until the application terminates. Returns 0 then, and
// 1 without running when a class name names no suitable class.
int UIApplicationMain(int argc, char* argv[], const char* principalClassName, const char* delegateClassName);

// What the entry function does up to its main loop, for callers that drive
// the loop themselves (the tour does): makes the application and its
// delegate, then turns the main loop until the launch has run (blocks queued
// on the main queue before the call run first, as they would in the entry
// function). Answers the launched application, or none when a class name
// names no suitable class.
std::shared_ptr<UIApplication> UIApplicationLaunch(const char* principalClassName, const char* delegateClassName,
                                                   const std::shared_ptr<NSDictionary>& launchOptions = nullptr);
