#pragma once
// View controllers: each manages one view tree, loaded on first need
// (loadView, then viewDidLoad), and hears when its view comes on and goes
// off screen (viewWillAppear, viewDidAppear, viewWillDisappear,
// viewDidDisappear), whether through a window's root, a navigation stack or
// a modal presentation. Containers hold their children strongly; a child
// knows its parent weakly. A presented controller is held by its presenter
// until dismissed.
//
// All of it belongs to the main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UIView.h"

class UINavigationController;
class UINavigationItem;
class UIBarButtonItem;
class UIWindow;
class NSBundle;
class UIViewControllerAnimatedTransitioning;
class UIViewControllerInteractiveTransitioning;
class UIViewControllerTransitioningDelegate;

enum UIModalPresentationStyle : long {
  UIModalPresentationFullScreen = 0,
  UIModalPresentationPageSheet = 1,
  UIModalPresentationFormSheet = 2,
  UIModalPresentationCurrentContext = 3,
  UIModalPresentationCustom = 4,
  UIModalPresentationOverFullScreen = 5,
};

enum UIModalTransitionStyle : long {
  UIModalTransitionStyleCoverVertical = 0,
  UIModalTransitionStyleFlipHorizontal = 1,
  UIModalTransitionStyleCrossDissolve = 2,
  UIModalTransitionStylePartialCurl = 3,
};

enum UIInterfaceOrientationMask : unsigned long {
  UIInterfaceOrientationMaskPortrait = 1 << UIInterfaceOrientationPortrait,
  UIInterfaceOrientationMaskLandscapeLeft = 1 << UIInterfaceOrientationLandscapeLeft,
  UIInterfaceOrientationMaskLandscapeRight = 1 << UIInterfaceOrientationLandscapeRight,
  UIInterfaceOrientationMaskPortraitUpsideDown = 1 << UIInterfaceOrientationPortraitUpsideDown,
  UIInterfaceOrientationMaskLandscape = UIInterfaceOrientationMaskLandscapeLeft | UIInterfaceOrientationMaskLandscapeRight,
  UIInterfaceOrientationMaskAll = UIInterfaceOrientationMaskPortrait | UIInterfaceOrientationMaskLandscape |
                                  UIInterfaceOrientationMaskPortraitUpsideDown,
  UIInterfaceOrientationMaskAllButUpsideDown = UIInterfaceOrientationMaskPortrait | UIInterfaceOrientationMaskLandscape,
};

class UIViewController : public UIResponder {
 public:
  // `initWithNibName:bundle:`; there are no nib files, so both are only kept.
  explicit UIViewController(std::string nibName = {}, std::shared_ptr<NSBundle> bundle = nullptr);
  ~UIViewController() override;
  NS_DECLARE_CLASS(UIViewController)

  // --- the view ---
  // Loads the view when needed (loadView, then viewDidLoad).
  UIViewPtr view();
  void setView(const UIViewPtr& view);
  bool isViewLoaded() const { return view_ != nullptr; }
  // Makes the view: a plain view the size of the screen that follows its
  // superview's size. Overrides set their own with setView.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) {}
  virtual void viewDidAppear(bool animated) {}
  virtual void viewWillDisappear(bool animated) {}
  virtual void viewDidDisappear(bool animated) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  virtual void didReceiveMemoryWarning() {}
  // Whether the view is on screen (its did-appear has run and no
  // will-disappear since).
  bool isViewVisible() const { return appearance_ == Appearance::Appeared; }

  const std::string& nibName() const { return nibName_; }
  const std::shared_ptr<NSBundle>& nibBundle() const { return nibBundle_; }

  // --- titles and bars ---
  // Setting the title also titles the navigation item.
  const std::string& title() const { return title_; }
  virtual void setTitle(const std::string& title);
  std::shared_ptr<UINavigationItem> navigationItem();
  // The closest navigation controller among this controller and its parents.
  std::shared_ptr<UINavigationController> navigationController() const;
  const std::vector<std::shared_ptr<UIBarButtonItem>>& toolbarItems() const { return toolbarItems_; }
  void setToolbarItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
  bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }
  // Whether a scroll view that is this controller's view gets insets for
  // the bars that cover it.
  bool automaticallyAdjustsScrollViewInsets() const { return adjustsScrollViewInsets_; }
  void setAutomaticallyAdjustsScrollViewInsets(bool adjusts) { adjustsScrollViewInsets_ = adjusts; }
  bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
  void setWantsFullScreenLayout(bool wants) { wantsFullScreenLayout_ = wants; }
  virtual bool prefersStatusBarHidden() const { return false; }

  // --- rotation ---
  virtual bool shouldAutorotate() const { return true; }
  virtual unsigned long supportedInterfaceOrientations() const { return UIInterfaceOrientationMaskAllButUpsideDown; }
  virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const {
    return orientation == UIInterfaceOrientationPortrait;
  }
  virtual void willRotateToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) {}
  // Sent once the interface has taken the new orientation, before the rotation ends.
  virtual void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) {}
  virtual void didRotateFromInterfaceOrientation(UIInterfaceOrientation fromOrientation) {}
  UIInterfaceOrientation interfaceOrientation() const;
  // Sends the rotation hooks to this controller and then to its children
  // on screen; the application calls them around a change of the
  // interface orientation.
  void forwardWillRotate(UIInterfaceOrientation orientation, double duration);
  void forwardWillAnimateRotation(UIInterfaceOrientation orientation, double duration);
  void forwardDidRotate(UIInterfaceOrientation fromOrientation);

  // --- containment ---
  std::shared_ptr<UIViewController> parentViewController() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }
  // Calls the child's willMoveToParentViewController; the container calls
  // didMoveToParentViewController when it has placed the child's view.
  void addChildViewController(const std::shared_ptr<UIViewController>& child);
  // Calls didMoveToParentViewController(nullptr) after leaving the parent;
  // the container calls willMove... before.
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(UIViewController* parent) {}
  virtual void didMoveToParentViewController(UIViewController* parent) {}

  // --- modal presentation ---
  // Covers the screen with the controller's view, sliding it up when
  // animated; the completion runs once it is in place. A controller that
  // already presents one presents nothing more (a log line says so).
  //
  // Animated, in a window, and with a transitioning delegate that gives an
  // animator, the animator moves the views instead, inside a container
  // view laid over the window; when the delegate also gives an interaction
  // controller, that controller drives the animator. A transition the
  // driver cancels leaves the screen as it was before it: the controller is
  // not presented and its view is gone. The completion runs once the
  // transition has ended either way (presentedViewController tells which).
  void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                             std::function<void()> completion = nullptr);
  // Dismisses what this controller presents; with nothing presented, asks
  // the controller that presented this one (or its container's) to do it.
  // The presented controller's transitioning delegate may animate and
  // drive the dismissal as it may the presentation.
  void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
  std::shared_ptr<UIViewController> presentedViewController() const { return presented_; }
  // The presenter of this controller or of the closest container that was presented.
  std::shared_ptr<UIViewController> presentingViewController() const;
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  // Whether this controller, or a container it is in, is being taken off
  // the screen for good: taken from its container (popped from a navigation
  // stack) or dismissed, from the moment that began until it is placed in a
  // container, presented or made a window's root again. A controller that
  // is leaving presents nothing: what it presented would cover the screens
  // that come after it.
  bool isLeavingTheScreen() const;
  UIModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
  void setModalPresentationStyle(UIModalPresentationStyle style) { modalPresentationStyle_ = style; }
  UIModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
  void setModalTransitionStyle(UIModalTransitionStyle style) { modalTransitionStyle_ = style; }
  // Held weakly.
  std::shared_ptr<UIViewControllerTransitioningDelegate> transitioningDelegate() const {
    return transitioningDelegate_.lock();
  }
  void setTransitioningDelegate(const std::shared_ptr<UIViewControllerTransitioningDelegate>& delegate) {
    transitioningDelegate_ = delegate;
  }

  // --- appearance ---
  // Starts an appearance change: the will-appear (loading the view first)
  // or will-disappear of this controller, then of its children on screen.
  // Repeats of a change already under way are ignored.
  void beginAppearanceTransition(bool appearing, bool animated);
  // The matching did-appear or did-disappear, then the children's.
  void endAppearanceTransition();

  // The view's superview comes next in the responder chain.
  std::shared_ptr<UIResponder> nextResponder() const override;

  // Seconds that push, pop and modal slides take when animated.
  static constexpr double kTransitionDuration = 0.35;

 protected:
  // The children whose views are on screen with this controller's: they
  // appear and disappear with it. All children by default.
  virtual std::vector<std::shared_ptr<UIViewController>> childrenOnScreen() const { return children_; }

 private:
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
  friend class UINavigationController;
  friend class UIWindow;

  // The outermost container of this controller.
  std::shared_ptr<UIViewController> rootAncestor();
  // Whether this controller's view, once presented, hides its presenter's.
  bool coversPresenter() const;
  // The custom transitions, from the presented controller's transitioning delegate.
  static void presentWithAnimator(const std::shared_ptr<UIViewController>& presenter,
                                  const std::shared_ptr<UIViewController>& controller, UIWindow& window,
                                  std::shared_ptr<UIViewControllerAnimatedTransitioning> animator,
                                  std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction,
                                  std::function<void()> completion);
  static void dismissWithAnimator(const std::shared_ptr<UIViewController>& presenter,
                                  const std::shared_ptr<UIViewController>& controller, UIWindow& window,
                                  std::shared_ptr<UIViewControllerAnimatedTransitioning> animator,
                                  std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction,
                                  std::function<void()> completion);

  std::string nibName_;
  std::shared_ptr<NSBundle> nibBundle_;
  UIViewPtr view_;
  bool loadingView_ = false;
  std::string title_;
  std::shared_ptr<UINavigationItem> navigationItem_;
  std::vector<std::shared_ptr<UIBarButtonItem>> toolbarItems_;
  bool hidesBottomBarWhenPushed_ = false;
  bool adjustsScrollViewInsets_ = true;
  bool wantsFullScreenLayout_ = false;

  std::weak_ptr<UIViewController> parent_;
  std::vector<std::shared_ptr<UIViewController>> children_;

  std::shared_ptr<UIViewController> presented_;
  std::weak_ptr<UIViewController> presenting_;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  bool takenOffTheScreen_ = false;
  UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationFullScreen;
  UIModalTransitionStyle modalTransitionStyle_ = UIModalTransitionStyleCoverVertical;
  std::weak_ptr<UIViewControllerTransitioningDelegate> transitioningDelegate_;

  // The insets a navigation controller added to the view's scroll insets.
  UIEdgeInsets appliedBarInsets_;
  Appearance appearance_ = Appearance::Disappeared;
  bool appearanceAnimated_ = false;
};
