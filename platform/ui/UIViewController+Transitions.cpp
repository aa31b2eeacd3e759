// Presentations and dismissals that a transitioning delegate's animator
// moves. The animator works in a container view laid over the window; when
// the transition ends the views go where the outcome puts them and the
// container goes away, so each transition starts from the window as the
// previous one left it.
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/internal/ViewControllerTransitionContext.h"
#include "platform/ui/internal/ViewPlacement.h"

namespace {

// The container starts at the window's size, and its mask keeps it filling the window through a
// resize. It goes in above the views already there, and the ending closure of either transition
// takes it out.
UIViewPtr addContainer(UIWindow& window) {
  auto container = std::make_shared<UIView>(window.bounds());
  container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  window.addSubview(container);
  return container;
}

// Puts the views back in the order they stood, so indices still hold.
void restoreInOrder(const ViewPlacement& a, const ViewPlacement& b, bool frames) {
  // With recorded indices 0 and 1, the view from 0 goes back first, so the other finds its lower
  // neighbour in place when it returns to 1. On equal indices a goes first.
  const ViewPlacement& first = a.index() <= b.index() ? a : b;
  const ViewPlacement& second = &first == &a ? b : a;
  first.restore(frames);
  second.restore(frames);
}

}  // namespace

// presentViewController has already linked the controllers and sent the will hooks, so what is
// left is to move the views and, once the transition ends, send the did hooks.
void UIViewController::presentWithAnimator(const std::shared_ptr<UIViewController>& presenter,
                                           const std::shared_ptr<UIViewController>& controller, UIWindow& window,
                                           std::shared_ptr<UIViewControllerAnimatedTransitioning> animator,
                                           std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction,
                                           std::function<void()> completion) {
  const bool covers = controller->coversPresenter();
  auto shownIn = window.self<UIWindow>();
  auto container = addContainer(window);
  auto presentedView = controller->view();
  presentedView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  auto presenterView = covers ? presenter->view() : nullptr;
  // Noted before the context starts, while the presenter's view still stands in its old place. For
  // a presentation that does not cover, the view is null here and in the context's side.
  ViewPlacement presenterPlace(presenterView);

  auto ending = [presenter, controller, shownIn, container, presentedView, presenterPlace, covers,
                 completion](bool didComplete) {
    controller->beingPresented_ = false;
    if (didComplete) {
      // The container fills the window from its origin, so the frame holds.
      shownIn->addSubview(presentedView);
      presenterPlace.restore(false);
    } else {
      presentedView->removeFromSuperview();
      presenterPlace.restore(true);
      // Both links go before the completion runs, so presentedViewController() no longer gives the
      // cancelled controller there. The comparison below spares the slot if it holds another
      // controller by then.
      controller->presenting_.reset();
      if (presenter->presented_ == controller) presenter->presented_.reset();
      // The change is turned round: the controller goes from Appearing to Disappearing, and the
      // end call below makes it Disappeared, so it hears viewWillDisappear and viewDidDisappear
      // but no viewDidAppear. A covered presenter goes from Disappearing through Appearing to
      // Appeared.
      controller->beginAppearanceTransition(false, true);
      if (covers) presenter->beginAppearanceTransition(true, true);
    }
    // By now both branches have taken the presented view out of the container, which would
    // otherwise carry it off the window.
    container->removeFromSuperview();
    if (covers) presenter->endAppearanceTransition();
    controller->endAppearanceTransition();
    UIApplication::sharedApplication()->topScreenChanged();
    if (completion) completion();
  };
  auto context = std::make_shared<ViewControllerTransitionContext>(
      ViewControllerTransitionContext::Side{presenter, presenterView},
      ViewControllerTransitionContext::Side{controller, presentedView}, container, std::move(animator),
      std::move(interaction), std::move(ending));
  context->start();
}

void UIViewController::dismissWithAnimator(const std::shared_ptr<UIViewController>& presenter,
                                           const std::shared_ptr<UIViewController>& controller, UIWindow& window,
                                           std::shared_ptr<UIViewControllerAnimatedTransitioning> animator,
                                           std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction,
                                           std::function<void()> completion) {
  const bool covers = controller->coversPresenter();
  auto presentedView = controller->view();
  auto presenterView = covers ? presenter->view() : nullptr;
  // Both places are noted before the container goes in, since a cancelled dismissal puts back the
  // presented view as well as the presenter's.
  ViewPlacement presentedPlace(presentedView);
  ViewPlacement presenterPlace(presenterView);
  auto container = addContainer(window);

  auto ending = [presenter, controller, container, presentedView, presentedPlace, presenterPlace, covers,
                 completion](bool didComplete) {
    controller->beingDismissed_ = false;
    if (didComplete) {
      presentedView->removeFromSuperview();
      presenterPlace.restore(false);
      controller->presenting_.reset();
      if (presenter->presented_ == controller) presenter->presented_.reset();
    } else {
      restoreInOrder(presenterPlace, presentedPlace, true);
      // dismissViewControllerAnimated set this flag; clearing it lets the controller, which stays
      // after all, present again. A completed dismissal leaves it set.
      controller->takenOffTheScreen_ = false;
      controller->beginAppearanceTransition(true, true);
      if (covers) presenter->beginAppearanceTransition(false, true);
    }
    container->removeFromSuperview();
    controller->endAppearanceTransition();
    if (covers) presenter->endAppearanceTransition();
    UIApplication::sharedApplication()->topScreenChanged();
    if (completion) completion();
  };
  auto context = std::make_shared<ViewControllerTransitionContext>(
      ViewControllerTransitionContext::Side{controller, presentedView},
      ViewControllerTransitionContext::Side{presenter, presenterView}, container, std::move(animator),
      std::move(interaction), std::move(ending));
  context->start();
}
