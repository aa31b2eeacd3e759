/*
 * Keeps the state of the running application and takes it through launch, activation, background
 * and termination. The entry functions build the application and its delegate from class names,
 * queue finishLaunching on the main run loop and turn that loop until a flag is set. Lifecycle
 * steps change the state under lock_ and then call the delegate and post a notification with the
 * lock released, because both may call back in. Orientation changes, from the device or from a new
 * top screen, end in turn(), which tells the presented controllers in a fixed order.
 */
#include "platform/ui/UIApplication.h"

#include <cctype>
#include <optional>
#include <vector>

#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSClass.h"
#include "platform/foundation/NetworkActivityIndicator.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/internal/IdleInhibitor.h"
#include "platform/ui/internal/MemoryPressureWatch.h"
#include "platform/ui/internal/URLHandlers.h"

const char* const UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
const char* const UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
const char* const UIApplicationDidChangeStatusBarFrameNotification = "UIApplicationDidChangeStatusBarFrameNotification";

// Makes the class known by name, which makeApplication relies on when it checks that a principal
// class descends from it.
NS_REGISTER_CLASS(NSClassDescription::of<UIApplication>());

namespace {

// Guards the slot alone; the state of an application has its own lock_.
std::mutex sharedLock;
std::shared_ptr<UIApplication>& sharedSlot() {
  // Allocated and left in place for the life of the process, so the slot remains usable while
  // other static objects are destroyed at exit.
  static auto* slot = new std::shared_ptr<UIApplication>;
  return *slot;
}

}  // namespace

std::shared_ptr<UIApplication> UIApplication::sharedApplication() {
  std::lock_guard<std::mutex> guard(sharedLock);
  auto& slot = sharedSlot();
  // Made under the lock, so two threads asking first get the same object. After
  // setSharedApplication(nullptr) the next request makes a new one.
  if (!slot) slot = std::make_shared<UIApplication>();
  return slot;
}

void UIApplication::setSharedApplication(const std::shared_ptr<UIApplication>& application) {
  std::lock_guard<std::mutex> guard(sharedLock);
  sharedSlot() = application;
}

UIApplication::UIApplication() = default;

UIApplication::~UIApplication() {
  // There is an observer only once finishLaunching has run.
  if (orientationObserver_) NSNotificationCenter::defaultCenter()->removeObserver(orientationObserver_);
}

std::shared_ptr<UIApplicationDelegate> UIApplication::delegate() const {
  std::lock_guard<std::mutex> guard(lock_);
  // Returns a shared copy, so the caller's delegate stays alive even if another thread replaces it
  // straight away.
  return delegate_;
}

void UIApplication::setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) {
  std::lock_guard<std::mutex> guard(lock_);
  delegate_ = std::move(delegate);
}

UIApplicationState UIApplication::applicationState() const {
  std::lock_guard<std::mutex> guard(lock_);
  return state_;
}

void UIApplication::setState(UIApplicationState state) {
  std::lock_guard<std::mutex> guard(lock_);
  state_ = state;
}

bool UIApplication::isLaunched() const {
  std::lock_guard<std::mutex> guard(lock_);
  return launched_;
}

bool UIApplication::isTerminated() const {
  std::lock_guard<std::mutex> guard(lock_);
  return terminated_;
}

void UIApplication::announce(const char* notification, void (UIApplicationDelegate::*step)(UIApplication*)) {
  // Held across the call: a delegate may replace itself while it runs.
  if (auto delegate = this->delegate()) (delegate.get()->*step)(this);
  // Posted after the delegate has returned, so observers see whatever the delegate has set up.
  // Posting uses shared_from_this, so the application must be owned by a shared_ptr.
  NSNotificationCenter::defaultCenter()->postNotificationName(notification, shared_from_this());
}

void UIApplication::finishLaunching(const std::shared_ptr<NSDictionary>& launchOptions) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // A second call does nothing. The flag is set in the same locked step as the test, so two
    // threads cannot both launch.
    if (launched_) return;
    launched_ = true;
    // The delegate's launch callback runs in the inactive state; becomeActive at the end makes it
    // active.
    state_ = UIApplicationStateInactive;
  }
  auto device = UIDevice::currentDevice();
  device->beginGeneratingDeviceOrientationNotifications();
  // A weak reference keeps the observer block from holding the application alive, which would stop
  // the destructor from removing it.
  std::weak_ptr<UIApplication> weak = self<UIApplication>();
  orientationObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
      UIDeviceOrientationDidChangeNotification, device.get(), [weak](const NSNotificationPtr&) {
        if (auto application = weak.lock()) application->deviceOrientationChanged();
      });
  memoryPressureWatch_ = std::make_unique<MemoryPressureWatch>(weak);
  // Called directly rather than through announce, because this step also takes the launch options
  // and its notification carries them.
  if (auto delegate = this->delegate()) delegate->applicationDidFinishLaunchingWithOptions(this, launchOptions);
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidFinishLaunchingNotification,
                                                              shared_from_this(), launchOptions);
  becomeActive();
}

UIWindow* UIApplication::keyWindow() const { return UIWindow::keyWindow(); }

std::vector<UIWindow*> UIApplication::windows() const { return UIWindow::allWindows(); }

namespace {

// The root controller of the key window and the ones presented over it in
// turn: the one on top is what the user sees, so it decides, and every one
// of them turns.
std::vector<std::shared_ptr<UIViewController>> screensOf(UIWindow* window) {
  // Ordered from the root to the top screen, so back() is the one that decides. Empty without a
  // window or a root controller.
  std::vector<std::shared_ptr<UIViewController>> screens;
  for (auto screen = window ? window->rootViewController() : nullptr; screen;
       screen = screen->presentedViewController()) {
    screens.push_back(screen);
  }
  return screens;
}

bool supports(const UIViewController& screen, UIInterfaceOrientation orientation) {
  // The mask has one bit per orientation at the position of its value: value 3 tests 1 << 3, which
  // is 8.
  return screen.supportedInterfaceOrientations() & (1ul << orientation);
}

bool turnsTo(const UIViewController& screen, UIInterfaceOrientation orientation) {
  // Both answers are needed to follow the device: the screen is willing to rotate and the
  // orientation is in its mask.
  return screen.shouldAutorotateToInterfaceOrientation(orientation) && supports(screen, orientation);
}

// The interface orientation of an upright device (the values are the same).
std::optional<UIInterfaceOrientation> deviceInterfaceOrientation() {
  const UIDeviceOrientation device = UIDevice::currentDevice()->orientation();
  // The four upright values are consecutive; unknown, face up and face down fall outside them and
  // give no interface orientation.
  if (device < UIDeviceOrientationPortrait || device > UIDeviceOrientationLandscapeRight) return std::nullopt;
  return static_cast<UIInterfaceOrientation>(device);
}

}  // namespace

void UIApplication::deviceOrientationChanged() {
  const auto orientation = deviceInterfaceOrientation();
  // A device laid flat, or turned to the way the interface already stands, changes nothing.
  if (!orientation || *orientation == statusBarOrientation()) return;
  const auto screens = screensOf(keyWindow());
  // The top screen can refuse the turn. With no screens there is nobody to ask, and the status bar
  // orientation still changes.
  if (!screens.empty() && !turnsTo(*screens.back(), *orientation)) return;
  turn(*orientation, screens);
}

void UIApplication::topScreenChanged() {
  const auto screens = screensOf(keyWindow());
  // The present orientation is kept whenever the new top screen supports it, even if the device is
  // held another way.
  if (screens.empty() || supports(*screens.back(), statusBarOrientation())) return;
  const auto& top = *screens.back();
  // The device's way when the new top screen takes it, else the first it supports.
  if (const auto device = deviceInterfaceOrientation(); device && turnsTo(top, *device)) return turn(*device, screens);
  // Tried in this order, and against the mask alone: a screen that refuses to autorotate is still
  // turned when it cannot show the present orientation. If it supports none of the four, nothing
  // turns.
  for (auto orientation : {UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeRight,
                           UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationPortraitUpsideDown}) {
    if (supports(top, orientation)) return turn(orientation, screens);
  }
}

void UIApplication::turn(UIInterfaceOrientation orientation,
                         const std::vector<std::shared_ptr<UIViewController>>& screens) {
  // Read before the change below, since the closing callbacks report the orientation that was
  // left.
  const UIInterfaceOrientation from = statusBarOrientation();
  constexpr double kRotationDuration = 0.3;
  for (const auto& screen : screens) screen->forwardWillRotate(orientation, kRotationDuration);
  // Falls between the two rounds of calls, so controllers hear of the turn while the old
  // orientation is in force and animate with the new one set. Observers of the status bar frame
  // are told at this point too.
  setStatusBarOrientation(orientation);
  for (const auto& screen : screens) screen->forwardWillAnimateRotation(orientation, kRotationDuration);
  // The same list serves all three rounds, so a controller that heard the start also hears the
  // end, even if presentation changes in between.
  for (const auto& screen : screens) screen->forwardDidRotate(from);
}

void UIApplication::becomeActive() {
  if (applicationState() == UIApplicationStateActive) return;
  // Set before the announcement, so the delegate and observers read the active state in their
  // callbacks.
  setState(UIApplicationStateActive);
  announce(UIApplicationDidBecomeActiveNotification, &UIApplicationDelegate::applicationDidBecomeActive);
}

void UIApplication::resignActive() {
  if (applicationState() != UIApplicationStateActive) return;
  // Announced before the state changes, the reverse of becomeActive: callbacks still see the
  // application as active while they wind down.
  announce(UIApplicationWillResignActiveNotification, &UIApplicationDelegate::applicationWillResignActive);
  setState(UIApplicationStateInactive);
}

void UIApplication::enterBackground() {
  if (applicationState() == UIApplicationStateBackground) return;
  // An active application passes through inactive first, with its announcement; one already
  // inactive goes on without a repeated notice.
  resignActive();
  setState(UIApplicationStateBackground);
  announce(UIApplicationDidEnterBackgroundNotification, &UIApplicationDelegate::applicationDidEnterBackground);
}

void UIApplication::enterForeground() {
  if (applicationState() != UIApplicationStateBackground) return;
  // Coming back also passes through inactive: the foreground announcement is made in that state,
  // and becomeActive then announces the active one.
  setState(UIApplicationStateInactive);
  announce(UIApplicationWillEnterForegroundNotification, &UIApplicationDelegate::applicationWillEnterForeground);
  becomeActive();
}

void UIApplication::receiveMemoryWarning() {
  announce(UIApplicationDidReceiveMemoryWarningNotification,
           &UIApplicationDelegate::applicationDidReceiveMemoryWarning);
}

void UIApplication::terminate() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (terminated_) return;
    // Set before the announcement and tested in the same locked step, so the delegate hears of
    // termination once, even if it calls terminate again from its callback.
    terminated_ = true;
  }
  announce(UIApplicationWillTerminateNotification, &UIApplicationDelegate::applicationWillTerminate);
  // A turn of the loop lets UIApplicationMain see the end even when this
  // was called from another thread.
  NSRunLoop::mainRunLoop()->performBlock([] {});
}

bool UIApplication::isStatusBarHidden() const {
  std::lock_guard<std::mutex> guard(lock_);
  return statusBarHidden_;
}

void UIApplication::setStatusBarHidden(bool hidden, UIStatusBarAnimation) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Setting the same value posts nothing, so observers are told about real changes.
    if (statusBarHidden_ == hidden) return;
    statusBarHidden_ = hidden;
  }
  statusBarFrameChanged();
}

CGRect UIApplication::statusBarFrame() const {
  // A hidden bar has an empty frame, so layouts that use its height need no case of their own.
  if (isStatusBarHidden()) return CGRectZero;
  return CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, UIScreen::kStatusBarHeight);
}

void UIApplication::statusBarFrameChanged() {
  // Outside the lock: observers read the status bar back.
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidChangeStatusBarFrameNotification,
                                                              shared_from_this());
}

UIStatusBarStyle UIApplication::statusBarStyle() const {
  std::lock_guard<std::mutex> guard(lock_);
  return statusBarStyle_;
}

void UIApplication::setStatusBarStyle(UIStatusBarStyle style, bool) {
  std::lock_guard<std::mutex> guard(lock_);
  statusBarStyle_ = style;
}

UIInterfaceOrientation UIApplication::statusBarOrientation() const {
  std::lock_guard<std::mutex> guard(lock_);
  return statusBarOrientation_;
}

void UIApplication::setStatusBarOrientation(UIInterfaceOrientation orientation) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (statusBarOrientation_ == orientation) return;
    statusBarOrientation_ = orientation;
  }
  // Posted for a turn as well, because the width of the bar's frame comes from the screen's
  // bounds.
  statusBarFrameChanged();
}

bool UIApplication::isIdleTimerDisabled() const {
  std::lock_guard<std::mutex> guard(lock_);
  return idleTimerDisabled_;
}

void UIApplication::setIdleTimerDisabled(bool disabled) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    idleTimerDisabled_ = disabled;
  }
  // Called after lock_ is released, so the application's lock is not held while the inhibitor
  // works.
  IdleInhibitor::shared().setInhibited(disabled);
}

bool UIApplication::canOpenURL(const NSURLPtr& url) const {
  if (!url || !url->scheme()) return false;
  // URL schemes do not depend on case, so "HTTP" is looked up as "http". A missing URL or scheme
  // has already answered false.
  return URLHandlers::shared().handlesScheme(asciiLowercased(*url->scheme()));
}

bool UIApplication::openURL(const NSURLPtr& url) {
  if (!canOpenURL(url)) return false;
  return URLHandlers::shared().open(url);
}

bool UIApplication::isNetworkActivityIndicatorVisible() const { return NetworkActivityIndicator::isVisible(); }

void UIApplication::setNetworkActivityIndicatorVisible(bool visible) { NetworkActivityIndicator::setVisible(visible); }

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> guard(lock_);
  // Counting up gives each task its own identifier; an ended one is not handed out again.
  UIBackgroundTaskIdentifier identifier = ++lastBackgroundTask_;
  backgroundTasks_.emplace(identifier, std::move(handler));
  return identifier;
}

void UIApplication::endBackgroundTask(UIBackgroundTaskIdentifier identifier) {
  std::lock_guard<std::mutex> guard(lock_);
  // An identifier that is unknown or already ended is ignored, as erasing an absent key does
  // nothing.
  backgroundTasks_.erase(identifier);
}

std::size_t UIApplication::runningBackgroundTaskCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return backgroundTasks_.size();
}

void UIApplication::expireBackgroundTasks() {
  std::map<UIBackgroundTaskIdentifier, std::function<void()>> expiring;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Copied rather than moved out, so a task counts as running until its handler or someone else
    // ends it. The copy also keeps the loop valid while handlers erase entries from the original
    // map.
    expiring = backgroundTasks_;
  }
  // Outside the lock: handlers end their tasks.
  for (auto& [identifier, handler] : expiring) {
    // A task may have been started without a handler; calling an empty std::function would throw.
    if (handler) handler();
  }
}

namespace {

// The application and its delegate as the entry function makes them; none
// (after a log line) when a name does not give a suitable class.
std::shared_ptr<UIApplication> makeApplication(const char* principalClassName, const char* delegateClassName) {
  std::shared_ptr<UIApplication> application;
  if (principalClassName) {
    const NSClass* cls = NSClassFromString(principalClassName);
    // An unknown name gives no class and short-circuits to null, and a registered class of another
    // kind is turned down before an instance is made.
    application = cls && cls->isSubclassOfClass(NSClassFromString("UIApplication"))
                      ? as<UIApplication>(cls->createInstance())
                      : nullptr;
    if (!application) {
      NSLog("No application class named %s: it must be a registered subclass of UIApplication.",
            principalClassName);
      return nullptr;
    }
  } else {
    application = std::make_shared<UIApplication>();
  }
  if (delegateClassName) {
    const NSClass* cls = NSClassFromString(delegateClassName);
    // The cast gives null when the class exists but does not adopt the delegate interface, so both
    // mistakes end in the same log line.
    auto delegate = cls ? std::dynamic_pointer_cast<UIApplicationDelegate>(cls->createInstance()) : nullptr;
    if (!delegate) {
      NSLog("No application delegate class named %s: it must be registered and adopt UIApplicationDelegate.",
            delegateClassName);
      return nullptr;
    }
    application->setDelegate(std::move(delegate));
  }
  // Done once both objects exist, so a failed lookup leaves the shared application as it was; the
  // launch callbacks then find the new one through sharedApplication.
  UIApplication::setSharedApplication(application);
  return application;
}

void scheduleLaunch(const std::shared_ptr<UIApplication>& application,
                    const std::shared_ptr<NSDictionary>& launchOptions) {
  // Queued rather than called, so launching happens inside a turn of the main run loop. The block
  // holds the application alive until then.
  NSRunLoop::mainRunLoop()->performBlock([application, launchOptions] { application->finishLaunching(launchOptions); });
}

}  // namespace

int UIApplicationMain(int, char*[], const char* principalClassName, const char* delegateClassName) {
  auto application = makeApplication(principalClassName, delegateClassName);
  // An unsuitable class name ends the program's entry with 1; an ordinary end through terminate
  // gives 0.
  if (!application) return 1;
  scheduleLaunch(application, nullptr);
  // Each pass may sleep without limit until there is work, so the flag is looked at after a turn;
  // the empty block queued by terminate provides that last turn.
  auto loop = NSRunLoop::mainRunLoop();
  while (!application->isTerminated()) loop->runMode(NSDefaultRunLoopMode, NSDate::distantFuture());
  return 0;
}

std::shared_ptr<UIApplication> UIApplicationLaunch(const char* principalClassName, const char* delegateClassName,
                                                   const std::shared_ptr<NSDictionary>& launchOptions) {
  auto application = makeApplication(principalClassName, delegateClassName);
  if (!application) return nullptr;
  scheduleLaunch(application, launchOptions);
  // Runs the loop just until the queued launch has been carried out, then returns; unlike
  // UIApplicationMain, it leaves further turns of the loop to the caller.
  auto loop = NSRunLoop::mainRunLoop();
  while (!application->isLaunched()) loop->runMode(NSDefaultRunLoopMode, NSDate::distantFuture());
  return application;
}
