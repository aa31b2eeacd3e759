/*
 * Loads a controller's view on first use, keeps the tree of containers, and carries rotation,
 * appearance changes and modal presentations through it. Presenting and dismissing start from the
 * outermost container and wrap the move of the views in beginAppearanceTransition and
 * endAppearanceTransition, with an animator's ending closure making the second call when there is
 * one. A window's root controller goes through the same pair without animation. appearance_
 * decides which of these calls take effect, while takenOffTheScreen_ and beingDismissed_ stop a
 * departing controller from presenting.
 */
#include "platform/ui/UIViewController.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSLog.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewControllerTransitioningDelegate.h"
#include "platform/ui/UIWindow.h"

NS_REGISTER_CLASS(NSClassDescription::of<UIViewController, UIResponder>());

UIViewController::UIViewController(std::string nibName, std::shared_ptr<NSBundle> bundle)
    : nibName_(std::move(nibName)), nibBundle_(std::move(bundle)) {}

UIViewController::~UIViewController() = default;

// While loadView runs, loadingView_ makes a nested view() call return what is set so far, possibly
// null, instead of recursing. If an override sets no view, the base loadView supplies the plain
// one. viewDidLoad runs with view_ in place, so it can call view() freely. After setView(nullptr)
// the next call loads again and repeats viewDidLoad.
UIViewPtr UIViewController::view() {
  if (!view_ && !loadingView_) {
    loadingView_ = true;
    loadView();
    if (!view_) UIViewController::loadView();
    loadingView_ = false;
    viewDidLoad();
  }
  return view_;
}

void UIViewController::setView(const UIViewPtr& view) {
  if (view_ == view) return;
  // The old view loses its link to this controller but is not taken out of its superview here. The
  // new view gets a weak link, so it does not keep its controller alive.
  if (view_) view_->setViewControllerResponder({});
  view_ = view;
  if (view_) view_->setViewControllerResponder(std::weak_ptr<UIResponder>(self<UIResponder>()));
}

void UIViewController::loadView() {
  auto view = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
  view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  setView(view);
}

void UIViewController::setTitle(const std::string& title) {
  // Stored first because navigationItem() may create the item from title_; the call below covers
  // an item that already exists.
  title_ = title;
  navigationItem()->setTitle(title);
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem() {
  if (!navigationItem_) navigationItem_ = std::make_shared<UINavigationItem>(title_);
  return navigationItem_;
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
  // The walk starts at this controller, so a navigation controller gives itself. shared_from_this
  // needs a shared_ptr owner, which rules out calls from a constructor.
  for (auto controller = std::const_pointer_cast<UIViewController>(
           std::static_pointer_cast<const UIViewController>(shared_from_this()));
       controller; controller = controller->parentViewController()) {
    if (auto navigation = as<UINavigationController>(controller)) return navigation;
  }
  return nullptr;
}

void UIViewController::setToolbarItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
  toolbarItems_ = std::move(items);
  if (auto navigation = navigationController()) navigation->toolbarItemsChanged(this);
}

UIInterfaceOrientation UIViewController::interfaceOrientation() const {
  return UIApplication::sharedApplication()->statusBarOrientation();
}

void UIViewController::forwardWillRotate(UIInterfaceOrientation orientation, double duration) {
  // A hook may drop the last outside reference to this controller; keep holds it until the
  // children have been told.
  auto keep = self<UIViewController>();
  willRotateToInterfaceOrientation(orientation, duration);
  // childrenOnScreen returns its own vector, so a hook that adds or removes a child does not
  // disturb the loop.
  for (const auto& child : childrenOnScreen()) child->forwardWillRotate(orientation, duration);
}

void UIViewController::forwardWillAnimateRotation(UIInterfaceOrientation orientation, double duration) {
  auto keep = self<UIViewController>();
  willAnimateRotationToInterfaceOrientation(orientation, duration);
  for (const auto& child : childrenOnScreen()) child->forwardWillAnimateRotation(orientation, duration);
}

void UIViewController::forwardDidRotate(UIInterfaceOrientation fromOrientation) {
  auto keep = self<UIViewController>();
  didRotateFromInterfaceOrientation(fromOrientation);
  for (const auto& child : childrenOnScreen()) child->forwardDidRotate(fromOrientation);
}

// --- containment ---

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
  if (!child || child.get() == this) return;
  if (child->parentViewController().get() == this) return;
  // A child has one parent at a time, so it leaves the old one first and hears
  // didMoveToParentViewController(nullptr). That removal also sets takenOffTheScreen_, which is
  // why the flag is cleared at the end.
  if (child->parentViewController()) child->removeFromParentViewController();
  child->willMoveToParentViewController(this);
  children_.push_back(child);
  child->parent_ = self<UIViewController>();
  child->takenOffTheScreen_ = false;
}

void UIViewController::removeFromParentViewController() {
  auto parent = parentViewController();
  if (!parent) return;
  // The parent's vector may hold the last reference, so without keep the erase could destroy this
  // object before its remaining lines run.
  auto keep = self<UIViewController>();
  auto& siblings = parent->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
  parent_.reset();
  takenOffTheScreen_ = true;
  didMoveToParentViewController(nullptr);
}

bool UIViewController::isLeavingTheScreen() const {
  // One flag anywhere up the chain is enough: a screen inside a navigation controller that is
  // being dismissed counts as leaving, though its own flags are false.
  for (const UIViewController* controller = this; controller; controller = controller->parent_.lock().get()) {
    if (controller->takenOffTheScreen_ || controller->beingDismissed_) return true;
  }
  return false;
}

std::shared_ptr<UIViewController> UIViewController::rootAncestor() {
  auto controller = self<UIViewController>();
  while (auto parent = controller->parentViewController()) controller = parent;
  return controller;
}

// --- appearance ---

void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
  // Only repeats in the same direction stop here. A controller that is Appearing may still be told
  // to disappear, which a cancelled transition relies on. The state changes before the will hook
  // runs, so a repeat made from inside the hook is ignored too.
  if (appearing && (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared)) return;
  if (!appearing && (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared)) return;
  auto keep = self<UIViewController>();
  appearanceAnimated_ = animated;
  if (appearing) {
    view();
    appearance_ = Appearance::Appearing;
    viewWillAppear(animated);
  } else {
    appearance_ = Appearance::Disappearing;
    viewWillDisappear(animated);
  }
  for (const auto& child : childrenOnScreen()) child->beginAppearanceTransition(appearing, animated);
}

void UIViewController::endAppearanceTransition() {
  auto keep = self<UIViewController>();
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    // No change is open, so an extra end call sends nothing, to the children either.
    return;
  }
  for (const auto& child : childrenOnScreen()) child->endAppearanceTransition();
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
  if (view_ && view_->superview()) return view_->superview()->self<UIResponder>();
  return nullptr;
}

// --- modal presentation ---

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
  for (auto controller = std::const_pointer_cast<UIViewController>(
           std::static_pointer_cast<const UIViewController>(shared_from_this()));
       controller; controller = controller->parentViewController()) {
    if (auto presenting = controller->presenting_.lock()) return presenting;
  }
  return nullptr;
}

namespace {

// The window a presentation covers: the presenter's, else the key window.
UIWindow* windowForPresentation(UIViewController& presenter) {
  // isViewLoaded is asked first so that looking for the window does not load the presenter's view.
  // The result can be null, and the callers' window checks allow for that.
  if (presenter.isViewLoaded() && presenter.view()->window()) return presenter.view()->window();
  return UIWindow::keyWindow();
}

}  // namespace

bool UIViewController::coversPresenter() const {
  // These two styles leave the presenter's view in place, so the presenter gets no appearance
  // hooks. The other styles, page and form sheets included, count as covering.
  return modalPresentationStyle_ != UIModalPresentationOverFullScreen &&
         modalPresentationStyle_ != UIModalPresentationCustom;
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                                             std::function<void()> completion) {
  if (!controller) return;
  if (isLeavingTheScreen()) {
    NSLog("Attempt to present %s on %s, which is leaving the screen.", controller->description(), description());
    return;
  }
  // A container's child presents for the whole screen its container fills.
  auto presenter = rootAncestor();
  if (presenter->presented_) {
    NSLog("Attempt to present %s on %s, which is already presenting %s.", controller->description(),
          presenter->description(), presenter->presented_->description());
    return;
  }
  UIWindow* window = windowForPresentation(*presenter);
  auto delegate = controller->transitioningDelegate();
  // An animator exists only with a window and a delegate, so the custom branch below can use both
  // without checking again.
  auto animator = animated && window && delegate
                      ? delegate->animationControllerForPresentedController(controller.get(), presenter.get(), this)
                      : nullptr;
  // Set before the view loads and the hooks run, so those see the presentation under way, and a
  // second present call made from one of them is refused. The link down is strong and the link
  // back weak, which avoids a cycle.
  presenter->presented_ = controller;
  controller->presenting_ = presenter;
  controller->beingPresented_ = true;
  controller->takenOffTheScreen_ = false;

  auto view = controller->view();
  CGRect bounds = window ? window->bounds() : UIScreen::mainScreen()->bounds();
  const bool coversPresenter = controller->coversPresenter();
  if (coversPresenter) presenter->beginAppearanceTransition(false, animated);
  controller->beginAppearanceTransition(true, animated);
  if (animator) {
    auto interaction = delegate->interactionControllerForPresentation(animator);
    return presentWithAnimator(presenter, controller, *window, std::move(animator), std::move(interaction),
                               std::move(completion));
  }
  view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  if (window) window->addSubview(view);

  auto finish = [presenter, controller, coversPresenter, completion] {
    controller->beingPresented_ = false;
    if (coversPresenter) presenter->endAppearanceTransition();
    controller->endAppearanceTransition();
    UIApplication::sharedApplication()->topScreenChanged();
    if (completion) completion();
  };
  if (animated && window) {
    // Starts one full height below its place: in a window 480 points high the view slides from y
    // 480 to y 0.
    view->setFrame(CGRectOffset(bounds, 0, bounds.size.height));
    UIView::animateWithDuration(kTransitionDuration, [view, bounds] { view->setFrame(bounds); },
                                [finish](bool) { finish(); });
  } else {
    view->setFrame(bounds);
    finish();
  }
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
  auto presenter = rootAncestor();
  if (!presenter->presented_) {
    // Nothing presented here: this controller (or its container) was
    // presented, and its presenter dismisses it.
    if (auto presenting = presentingViewController()) presenting->dismissViewControllerAnimated(animated, completion);
    return;
  }
  auto controller = presenter->presented_;
  // A second request during the animation is dropped, so the view is removed and the hooks are
  // sent once.
  if (controller->beingDismissed_) return;
  // Whatever the presented controller presents goes with it.
  if (controller->presented_) controller->dismissViewControllerAnimated(false);
  controller->beingDismissed_ = true;
  // Unlike beingDismissed_, this stays set after the dismissal completes, so a late attempt to
  // present from the dismissed controller is still refused.
  controller->takenOffTheScreen_ = true;
  auto view = controller->view();
  UIWindow* window = view->window();
  auto delegate = controller->transitioningDelegate();
  auto animator =
      animated && window && delegate ? delegate->animationControllerForDismissedController(controller.get()) : nullptr;
  const bool coversPresenter = controller->coversPresenter();
  controller->beginAppearanceTransition(false, animated);
  if (coversPresenter) presenter->beginAppearanceTransition(true, animated);
  if (animator) {
    auto interaction = delegate->interactionControllerForDismissal(animator);
    return dismissWithAnimator(presenter, controller, *window, std::move(animator), std::move(interaction),
                               std::move(completion));
  }

  // The closure owns the controller, which therefore lives to hear viewDidDisappear after the
  // presenter has let go of it.
  auto finish = [presenter, controller, view, coversPresenter, completion] {
    view->removeFromSuperview();
    controller->beingDismissed_ = false;
    controller->presenting_.reset();
    if (presenter->presented_ == controller) presenter->presented_.reset();
    controller->endAppearanceTransition();
    if (coversPresenter) presenter->endAppearanceTransition();
    UIApplication::sharedApplication()->topScreenChanged();
    if (completion) completion();
  };
  if (animated && window) {
    CGRect bounds = window->bounds();
    UIView::animateWithDuration(kTransitionDuration,
                                [view, bounds] { view->setFrame(CGRectOffset(bounds, 0, bounds.size.height)); },
                                [finish](bool) { finish(); });
  } else {
    finish();
  }
}

// --- the window's root ---

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController>& controller) {
  if (controller == rootViewController_) return;
  auto previous = rootViewController_;
  // In a hidden window the root is only swapped, with no appearance hooks and no view loaded for
  // the new one.
  const bool shown = !isHidden();
  rootViewController_ = controller;
  if (controller) controller->takenOffTheScreen_ = false;
  if (previous) {
    previous->takenOffTheScreen_ = true;
    if (shown) previous->beginAppearanceTransition(false, false);
    // The view is left alone if it was never loaded or has since moved to another superview.
    if (previous->isViewLoaded() && previous->view()->superview() == this) previous->view()->removeFromSuperview();
    if (shown) previous->endAppearanceTransition();
  }
  if (shown) showRootViewController();
}

void UIWindow::showRootViewController() {
  auto controller = rootViewController_;
  if (!controller || controller->isViewVisible()) return;
  controller->beginAppearanceTransition(true, false);
  auto view = controller->view();
  view->setFrame(bounds());
  view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  // Index 0 puts the root's view beneath whatever the window already shows, such as a presented
  // controller's view.
  if (view->superview() != this) insertSubview(view, 0);
  controller->endAppearanceTransition();
}
