#pragma once
// A stack of view controllers shown one at a time under a navigation bar,
// with an optional toolbar along the bottom. Pushing slides the new
// controller in from the right, popping slides it out again; the bar's back
// button pops. Each child's view fills the whole screen, under the bars; a
// child whose view is a scroll view gets content insets for the bars that
// cover it (unless it asks not to).

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"

class UINavigationController;
class StatusBarBackdrop;

// Every operation is optional.
class UINavigationControllerDelegate {
 public:
  virtual ~UINavigationControllerDelegate() = default;
  virtual void navigationControllerWillShowViewController(UINavigationController* navigationController,
                                                          UIViewController* viewController, bool animated) {}
  virtual void navigationControllerDidShowViewController(UINavigationController* navigationController,
                                                         UIViewController* viewController, bool animated) {}
};

class UINavigationController : public UIViewController, public UINavigationBarDelegate {
 public:
  using Controllers = std::vector<std::shared_ptr<UIViewController>>;

  UINavigationController();
  ~UINavigationController() override;
  // `initWithRootViewController:`.
  static std::shared_ptr<UINavigationController> withRootViewController(
      const std::shared_ptr<UIViewController>& root);
  NS_DECLARE_CLASS(UINavigationController)

  const Controllers& viewControllers() const { return childViewControllers(); }
  void setViewControllers(const Controllers& controllers, bool animated = false);
  std::shared_ptr<UIViewController> topViewController() const;
  // The top controller, or what it presents.
  std::shared_ptr<UIViewController> visibleViewController() const;

  // Pushing a controller already in the stack does nothing.
  void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
  // Answers the popped controller; none when only the root is left.
  std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
  Controllers popToRootViewControllerAnimated(bool animated);
  // Pops the controllers above `controller`; none when it is not in the stack.
  Controllers popToViewController(const std::shared_ptr<UIViewController>& controller, bool animated);

  std::shared_ptr<UINavigationBar> navigationBar();
  bool isNavigationBarHidden() const { return navigationBarHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  std::shared_ptr<UIToolbar> toolbar();
  bool isToolbarHidden() const { return toolbarHidden_; }
  void setToolbarHidden(bool hidden, bool animated = false);

  void setDelegate(UINavigationControllerDelegate* delegate) { delegate_ = delegate; }
  UINavigationControllerDelegate* delegate() const { return delegate_; }

  // Ends a running push or pop animation at once.
  void finishTransition();

  void loadView() override;
  bool navigationBarShouldPopItem(UINavigationBar* bar, UINavigationItem* item) override;
  // The screen on top decides how the interface may turn.
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;
  unsigned long supportedInterfaceOrientations() const override;

  // A child's toolbar items changed (the child tells its container).
  void toolbarItemsChanged(UIViewController* controller);

 protected:
  Controllers childrenOnScreen() const override;

 private:
  // Shows `to` in place of `from` (either may be none); `finished` runs
  // once the views are in place and have appeared and disappeared.
  void transition(const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to,
                  bool pushing, bool animated, std::function<void()> finished = nullptr);
  void layoutBars();
  // The bars and the top controller's insets follow the status bar, which a
  // full-screen screen hides while it is shown.
  void followStatusBar();
  // The content insets the bars call for.
  UIEdgeInsets barInsets() const;
  void adjustScrollViewInsets(UIViewController& controller);
  void syncBarItems(bool animated);

  std::shared_ptr<UINavigationBar> navigationBar_;
  std::shared_ptr<UIToolbar> toolbar_;
  std::shared_ptr<StatusBarBackdrop> statusBarBackdrop_;
  bool navigationBarHidden_ = false;
  bool toolbarHidden_ = true;
  UINavigationControllerDelegate* delegate_ = nullptr;
  std::function<void()> pendingTransition_;
  id statusBarObserver_;
};
