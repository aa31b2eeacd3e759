/*
 * Runs a stack of view controllers in which the last child is the one on screen, beneath a
 * navigation bar and a toolbar. Pushing, popping and replacing first change the list of children
 * and then call transition, which refreshes the bars from the new stack, swaps the views, and
 * tells the controllers and the delegate. One transition can be pending at a time; a new one
 * completes the old one first. The content view runs under the bars, so scroll views get insets
 * for them, corrected whenever the bars or the status bar change.
 */
#include "platform/ui/UINavigationController.h"

#include <algorithm>

#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/internal/StatusBarBackdrop.h"

NS_REGISTER_CLASS(NSClassDescription::of<UINavigationController, UIViewController>());

UINavigationController::UINavigationController() = default;

UINavigationController::~UINavigationController() {
  // The notification centre holds a block observer until it is removed.
  if (statusBarObserver_) NSNotificationCenter::defaultCenter()->removeObserver(statusBarObserver_);
}

std::shared_ptr<UINavigationController> UINavigationController::withRootViewController(
    const std::shared_ptr<UIViewController>& root) {
  auto navigation = std::make_shared<UINavigationController>();
  if (root) navigation->setViewControllers({root}, false);
  return navigation;
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
  const auto& stack = viewControllers();
  return stack.empty() ? nullptr : stack.back();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const {
  auto top = topViewController();
  if (auto presented = presentedViewController()) return presented;
  return top;
}

UINavigationController::Controllers UINavigationController::childrenOnScreen() const {
  if (auto top = topViewController()) return {top};
  return {};
}

std::shared_ptr<UINavigationBar> UINavigationController::navigationBar() {
  // Made on first use, so the stack can fill the bar before the view is loaded.
  if (!navigationBar_) {
    navigationBar_ = std::make_shared<UINavigationBar>();
    navigationBar_->setDelegate(this);
  }
  return navigationBar_;
}

std::shared_ptr<UIToolbar> UINavigationController::toolbar() {
  if (!toolbar_) {
    toolbar_ = std::make_shared<UIToolbar>();
    // setToolbarHidden may have been called before there was a toolbar to hide.
    toolbar_->setHidden(toolbarHidden_);
  }
  return toolbar_;
}

void UINavigationController::loadView() {
  auto container = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
  container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  container->setBackgroundColor(UIColor::whiteColor());
  statusBarBackdrop_ = StatusBarBackdrop::behindBar(navigationBar());
  container->addSubview(statusBarBackdrop_);
  container->addSubview(navigationBar());
  container->addSubview(toolbar());
  // The view must be set before layoutBars, which does nothing until a view is loaded.
  setView(container);
  layoutBars();
  // Registered once, even if the view is loaded again. The block holds the controller weakly, so
  // observing does not keep it alive.
  if (!statusBarObserver_) {
    std::weak_ptr<UINavigationController> weak = self<UINavigationController>();
    statusBarObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        UIApplicationDidChangeStatusBarFrameNotification, nullptr, [weak](const NSNotificationPtr&) {
          if (auto navigation = weak.lock()) navigation->followStatusBar();
        });
  }
  if (auto top = topViewController()) {
    auto view = top->view();
    view->setFrame(container->bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Index 0 puts the content beneath the backdrop and both bars.
    container->insertSubview(view, 0);
    adjustScrollViewInsets(*top);
  }
}

void UINavigationController::layoutBars() {
  // Past this check the backdrop and both bars are used without a test, as loadView has made them
  // by then.
  if (!isViewLoaded()) return;
  const CGRect bounds = view()->bounds();
  const bool statusBarShown = !UIApplication::sharedApplication()->isStatusBarHidden();
  const CGFloat top = statusBarShown ? UIScreen::kStatusBarHeight : 0;
  statusBarBackdrop_->followStatusBar();
  statusBarBackdrop_->setHidden(navigationBarHidden_);
  navigationBar_->setFrame(CGRectMake(0, top, bounds.size.width, UINavigationBar::kHeight));
  navigationBar_->setHidden(navigationBarHidden_);
  toolbar_->setFrame(
      CGRectMake(0, bounds.size.height - UIToolbar::kHeight, bounds.size.width, UIToolbar::kHeight));
  toolbar_->setHidden(toolbarHidden_);
}

void UINavigationController::followStatusBar() {
  layoutBars();
  // The top inset includes the status bar's height, so moving the bars alone would leave the
  // content at the old offset.
  if (auto top = topViewController()) adjustScrollViewInsets(*top);
}

// The space the bars take at the top and bottom. It repeats the geometry of layoutBars, so a
// change to one needs the same change in the other.
UIEdgeInsets UINavigationController::barInsets() const {
  UIEdgeInsets insets;
  if (!navigationBarHidden_) {
    const bool statusBarShown = !UIApplication::sharedApplication()->isStatusBarHidden();
    insets.top = (statusBarShown ? UIScreen::kStatusBarHeight : 0) + UINavigationBar::kHeight;
  }
  if (!toolbarHidden_) insets.bottom = UIToolbar::kHeight;
  return insets;
}

// Applies only when the controller's own view is a scroll view. It adds the difference from the
// insets given last time, so the content's own insets survive: with 64 applied and a top inset of
// 74, hiding the bars leaves 10.
void UINavigationController::adjustScrollViewInsets(UIViewController& controller) {
  if (!controller.automaticallyAdjustsScrollViewInsets() || !controller.isViewLoaded()) return;
  auto scrollView = as<UIScrollView>(controller.view());
  if (!scrollView) return;
  const UIEdgeInsets want = barInsets();
  const UIEdgeInsets applied = controller.appliedBarInsets_;
  if (want == applied) return;
  UIEdgeInsets inset = scrollView->contentInset();
  // Must be read before the inset changes. Content resting at the top with inset 10 has offset
  // -10; when the bars add 64, the offset has to follow to -74, or the first 64 points stay
  // covered.
  const bool atTop = scrollView->contentOffset().y == -inset.top;
  inset.top += want.top - applied.top;
  inset.bottom += want.bottom - applied.bottom;
  // Recorded before the scroll view is touched, so a call back into this method finds nothing left
  // to apply.
  controller.appliedBarInsets_ = want;
  scrollView->setContentInset(inset);
  if (atTop) scrollView->setContentOffset(CGPointMake(scrollView->contentOffset().x, -inset.top));
}

// Hands the bar the full list of items instead of single pushes and pops, so the bar matches the
// stack after any kind of change.
void UINavigationController::syncBarItems(bool animated) {
  std::vector<std::shared_ptr<UINavigationItem>> items;
  for (const auto& controller : viewControllers()) items.push_back(controller->navigationItem());
  navigationBar()->setItems(std::move(items), animated);
  auto top = topViewController();
  toolbar()->setItems(top ? top->toolbarItems() : std::vector<std::shared_ptr<UIBarButtonItem>>{}, animated);
}

void UINavigationController::toolbarItemsChanged(UIViewController* controller) {
  // Other controllers' items are picked up by syncBarItems once they reach the top.
  if (controller == topViewController().get()) toolbar()->setItems(controller->toolbarItems());
}

void UINavigationController::finishTransition() {
  // Moved into a local because the function clears pendingTransition_ while it runs and would
  // otherwise destroy itself.
  if (auto pending = std::move(pendingTransition_)) pending();
}

// Moves the screen from one controller to another after the children have been changed. `finished`
// runs once: at once if no view is loaded or the top stays the same, else when the views have
// settled.
void UINavigationController::transition(const std::shared_ptr<UIViewController>& from,
                                        const std::shared_ptr<UIViewController>& to, bool pushing, bool animated,
                                        std::function<void()> finished) {
  // Completes a slide still under way, so its views and appearance calls are settled before new
  // ones begin.
  finishTransition();
  syncBarItems(animated);
  if (!isViewLoaded() || from == to) {
    if (finished) finished();
    return;
  }
  const bool onScreen = appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing;
  auto container = view();
  const CGRect bounds = container->bounds();
  UIViewPtr toView;
  if (to) {
    toView = to->view();
    toView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    toView->setFrame(bounds);
    // Above the outgoing view but still below the backdrop and the bars.
    container->insertSubviewBelowSubview(toView, statusBarBackdrop_.get());
    // Comes after the view has been fetched, since a controller without a loaded view is skipped.
    adjustScrollViewInsets(*to);
  }
  UIViewPtr fromView = from && from->isViewLoaded() ? from->view() : nullptr;
  if (onScreen) {
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) to->beginAppearanceTransition(true, animated);
  }
  if (delegate_ && to) delegate_->navigationControllerWillShowViewController(this, to.get(), animated);

  // Keeps the controller alive until the transition ends. It sits in a closure the controller
  // itself stores, a cycle that `finish` breaks by clearing pendingTransition_.
  auto self = this->self<UINavigationController>();
  // Shared by the copies of `finish`: both finishTransition and the animation's completion may
  // call it, and only the first call counts.
  auto done = std::make_shared<bool>(false);
  auto finish = [self, from, to, fromView, bounds, onScreen, animated, done, finished] {
    if (*done) return;
    *done = true;
    self->pendingTransition_ = nullptr;
    // The outgoing controller may be on top again. If B is pushed over A and popped before the
    // slide ends, the stack is already back to A when this runs, so A's view must stay.
    if (fromView && from != self->topViewController()) fromView->removeFromSuperview();
    // The slide left this view off to one side; its frame is put back for its next showing.
    if (fromView) fromView->setFrame(bounds);
    if (onScreen) {
      if (from) from->endAppearanceTransition();
      if (to) to->endAppearanceTransition();
    }
    // Runs before the delegate is told, so parent changes are complete by then.
    if (finished) finished();
    if (self->delegate_ && to) self->delegate_->navigationControllerDidShowViewController(self.get(), to.get(), animated);
  };
  pendingTransition_ = finish;
  // Without an animation, a visible container or two views to slide, the end state is taken at
  // once.
  if (!animated || !onScreen || !fromView || !toView) {
    finish();
    return;
  }
  const CGFloat width = bounds.size.width;
  // On a push the new view comes in from the right edge over the old one, which drifts a third of
  // the width left. On a pop the lower view starts a third to the left, beneath the old one
  // sliding out right. At a width of 300 those offsets are 300 and -100.
  if (pushing) {
    toView->setFrame(CGRectOffset(bounds, width, 0));
  } else {
    container->insertSubviewBelowSubview(toView, fromView.get());
    toView->setFrame(CGRectOffset(bounds, -width / 3, 0));
  }
  UIView::animateWithDuration(
      kTransitionDuration,
      [=] {
        toView->setFrame(bounds);
        fromView->setFrame(CGRectOffset(bounds, pushing ? -width / 3 : width, 0));
      },
      [finish](bool) { finish(); });
}

void UINavigationController::setViewControllers(const Controllers& controllers, bool animated) {
  auto previousTop = topViewController();
  // A copy, so that removing controllers cannot disturb the loop.
  Controllers old = viewControllers();
  for (const auto& controller : old) {
    if (std::find(controllers.begin(), controllers.end(), controller) == controllers.end()) {
      controller->willMoveToParentViewController(nullptr);
      controller->removeFromParentViewController();
    }
  }
  // The list is rebuilt in the order given. Controllers that are already children go straight back
  // in, without a second round of parent calls; null entries are skipped.
  children_.clear();
  for (const auto& controller : controllers) {
    if (!controller) continue;
    if (controller->parentViewController().get() != this) {
      addChildViewController(controller);
      controller->didMoveToParentViewController(this);
    } else {
      children_.push_back(controller);
    }
  }
  // Slides as a push even when the new stack is shorter. If the top controller is the same, only
  // the bars change.
  transition(previousTop, topViewController(), true, animated);
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller,
                                                bool animated) {
  if (!controller) return;
  const auto& stack = viewControllers();
  // A controller cannot stand in the stack twice; pushing it again does nothing.
  if (std::find(stack.begin(), stack.end(), controller) != stack.end()) return;
  auto previousTop = topViewController();
  addChildViewController(controller);
  std::weak_ptr<UINavigationController> weak = self<UINavigationController>();
  // The controller hears that it has moved to its parent only when the transition ends, and only
  // if the navigation controller still exists.
  transition(previousTop, controller, true, animated, [weak, controller] {
    if (auto navigation = weak.lock()) controller->didMoveToParentViewController(navigation.get());
  });
}

UINavigationController::Controllers UINavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated) {
  const auto& stack = viewControllers();
  auto it = std::find(stack.begin(), stack.end(), controller);
  // Nothing to pop if the controller is not in the stack or is already on top.
  if (it == stack.end() || it + 1 == stack.end()) return {};
  // Copied before the erase. From A, B, C, D back to B, this holds C and D, and the erase starts
  // at index 2.
  Controllers popped(it + 1, stack.end());
  auto previousTop = topViewController();
  for (const auto& gone : popped) {
    gone->takenOffTheScreen_ = true;
    gone->willMoveToParentViewController(nullptr);
  }
  children_.erase(children_.begin() + (it + 1 - stack.begin()), children_.end());
  transition(previousTop, controller, false, animated, [popped] {
    for (const auto& gone : popped) {
      // The parent is dropped only at the end, so popped controllers still have it while sliding
      // out. The captured list keeps them alive until then.
      gone->parent_.reset();
      gone->didMoveToParentViewController(nullptr);
    }
  });
  return popped;
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
  const auto& stack = viewControllers();
  // The root controller is never popped.
  if (stack.size() < 2) return nullptr;
  auto popped = popToViewController(stack[stack.size() - 2], animated);
  return popped.empty() ? nullptr : popped.back();
}

UINavigationController::Controllers UINavigationController::popToRootViewControllerAnimated(bool animated) {
  const auto& stack = viewControllers();
  if (stack.empty()) return {};
  return popToViewController(stack.front(), animated);
}

bool UINavigationController::navigationBarShouldPopItem(UINavigationBar*, UINavigationItem* item) {
  auto top = topViewController();
  // Pops only if the tapped item belongs to the top controller. Answering true afterwards would
  // make the bar pop a second item.
  if (top && top->navigationItem().get() == item) popViewControllerAnimated(true);
  // The pop above has already updated the bar's items.
  return false;
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
  // Set first, because layoutBars and barInsets both read it. Before the view is loaded only the
  // flag changes, and loadView applies it.
  navigationBarHidden_ = hidden;
  layoutBars();
  if (auto top = topViewController()) adjustScrollViewInsets(*top);
}

void UINavigationController::setToolbarHidden(bool hidden, bool) {
  toolbarHidden_ = hidden;
  // Needed for a toolbar that exists before the view is loaded, when layoutBars returns early.
  if (toolbar_) toolbar_->setHidden(hidden);
  layoutBars();
  if (auto top = topViewController()) adjustScrollViewInsets(*top);
}

unsigned long UINavigationController::supportedInterfaceOrientations() const {
  // The top controller decides; an empty stack falls back to the base class.
  auto top = topViewController();
  return top ? top->supportedInterfaceOrientations() : UIViewController::supportedInterfaceOrientations();
}

bool UINavigationController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const {
  auto top = topViewController();
  return top ? top->shouldAutorotateToInterfaceOrientation(orientation)
             : UIViewController::shouldAutorotateToInterfaceOrientation(orientation);
}
