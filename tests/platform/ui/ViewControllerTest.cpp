/*
 * Checks when view controllers load their views, which appearance calls they hear, and how they
 * relate to their window, navigation item, children and presented screens. Several tests compare a
 * JournalingController's journal, an ordered list of calls, with the expected sequence, and clear
 * it between steps so that a comparison covers one step alone. Animated presentations and
 * dismissals are brought to their end with finishAllAnimations before the final state is read.
 */
#include <gtest/gtest.h>

#include "platform/foundation/LogCapture.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "tests/platform/ui/ScreenTestSupport.h"

namespace {

TEST(ViewController, LoadsItsViewOnceOnFirstUse) {
  auto controller = std::make_shared<JournalingController>("A");
  EXPECT_FALSE(controller->isViewLoaded());
  auto view = controller->view();
  EXPECT_TRUE(controller->isViewLoaded());
  // A second call returns the same view and adds nothing to the journal compared next.
  EXPECT_EQ(controller->view(), view);
  EXPECT_EQ(controller->journal, (std::vector<std::string>{"A loadView", "A viewDidLoad"}));
  EXPECT_EQ(view->frame(), UIScreen::mainScreen()->bounds());
  EXPECT_EQ(view->nextResponder(), controller);
}

TEST(ViewController, TitleAlsoTitlesTheNavigationItem) {
  auto controller = std::make_shared<UIViewController>();
  controller->setTitle("Quorlin");
  EXPECT_EQ(controller->navigationItem()->title(), "Quorlin");
  // The title passes one way: the controller's setter reaches the item, while the item's setter
  // leaves the controller alone.
  controller->navigationItem()->setTitle("Other");
  EXPECT_EQ(controller->title(), "Quorlin");
}

TEST(ViewController, WindowRootLoadsAndAppearsWhenTheWindowIsShown) {
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
  auto controller = std::make_shared<JournalingController>("Root");
  window->setRootViewController(controller);
  EXPECT_FALSE(controller->isViewLoaded()) << "a hidden window leaves its root unloaded";
  window->makeKeyAndVisible();
  // The trailing digit follows the animated flag: 0 for this plain showing, 1 in the animated
  // presentations further down.
  EXPECT_EQ(controller->journal, (std::vector<std::string>{"Root loadView", "Root viewDidLoad",
                                                            "Root viewWillAppear 0", "Root viewDidAppear 0"}));
  EXPECT_EQ(controller->view()->superview(), window.get());
  EXPECT_EQ(controller->view()->frame(), window->bounds());
  EXPECT_TRUE(controller->isViewVisible());

  controller->journal.clear();
  auto next = std::make_shared<JournalingController>("Next");
  // The window is already visible, so the swap takes effect within this call: the old root
  // disappears and leaves the window, and the new one appears without another makeKeyAndVisible.
  window->setRootViewController(next);
  EXPECT_EQ(controller->journal, (std::vector<std::string>{"Root viewWillDisappear 0", "Root viewDidDisappear 0"}));
  EXPECT_EQ(controller->view()->superview(), nullptr);
  EXPECT_TRUE(next->isViewVisible());
}

class LayingOutController : public UIViewController {
 public:
  void viewWillLayoutSubviews() override {
    // Noting the width shows that the bounds already have their new size when this is called.
    heard.push_back("will " + std::to_string(static_cast<int>(view()->bounds().size.width)));
  }
  void viewDidLayoutSubviews() override { heard.push_back("did"); }
  std::vector<std::string> heard;
};

TEST(ViewController, HearsEachLayoutPassOfItsViewAndOnlyItsOwn) {
  auto controller = std::make_shared<LayingOutController>();
  controller->view()->setFrame(CGRectMake(0, 0, 300, 200));
  auto subview = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
  controller->view()->addSubview(subview);
  controller->view()->layoutIfNeeded();
  EXPECT_EQ(controller->heard, (std::vector<std::string>{"will 300", "did"}));
  controller->heard.clear();
  // No layout is pending on the controller's view, and the pass that follows belongs to the
  // subview, so neither reaches the controller.
  controller->view()->layoutIfNeeded();
  subview->setNeedsLayout();
  subview->layoutIfNeeded();
  EXPECT_TRUE(controller->heard.empty());
  controller->view()->setFrame(CGRectMake(0, 0, 320, 200));
  controller->view()->layoutIfNeeded();
  EXPECT_EQ(controller->heard, (std::vector<std::string>{"will 320", "did"}));
}

TEST(ViewController, ChildrenKnowTheirParentWeakly) {
  auto parent = std::make_shared<UIViewController>();
  auto child = std::make_shared<JournalingController>("C");
  parent->addChildViewController(child);
  EXPECT_EQ(child->parentViewController(), parent);
  EXPECT_EQ(parent->childViewControllers().size(), 1u);
  parent->addChildViewController(child);
  EXPECT_EQ(parent->childViewControllers().size(), 1u) << "adding twice keeps one";
  child->removeFromParentViewController();
  EXPECT_EQ(child->parentViewController(), nullptr);
  EXPECT_TRUE(parent->childViewControllers().empty());
  // Adding writes the coming move and removing the finished one, a single entry each; the repeated
  // add writes none.
  EXPECT_EQ(child->journal, (std::vector<std::string>{"C willMoveToParent set", "C didMoveToParent none"}));
}

class PresentationTest : public ScreenTest {};

TEST_F(PresentationTest, PresentingCoversTheScreenAndDismissingFromInsideTheNavigationStackReturns) {
  auto root = std::make_shared<JournalingController>("List");
  auto navigation = UINavigationController::withRootViewController(root);
  showInWindow(navigation);
  root->journal.clear();

  auto picker = std::make_shared<JournalingController>("Picker");
  auto pickerNavigation = UINavigationController::withRootViewController(picker);
  // Drops whatever was written while picker became a navigation root. Its view is still unloaded,
  // so loadView and viewDidLoad belong to the presentation.
  picker->journal.clear();
  bool presented = false;
  root->presentViewController(pickerNavigation, true, [&] { presented = true; });
  EXPECT_TRUE(pickerNavigation->isBeingPresented());
  finishAllAnimations();
  ASSERT_TRUE(presented);
  // root made the call, but the navigation controller holding it becomes the presenter. root
  // itself was not presented and so answers nullptr, while picker finds the presenter through its
  // own navigation controller.
  EXPECT_EQ(navigation->presentedViewController(), pickerNavigation);
  EXPECT_EQ(root->presentingViewController(), nullptr);
  EXPECT_EQ(picker->presentingViewController(), navigation);
  EXPECT_EQ(pickerNavigation->view()->frame(), window->bounds());
  EXPECT_EQ(pickerNavigation->view()->superview(), window.get());
  EXPECT_EQ(root->journal, (std::vector<std::string>{"List viewWillDisappear 1", "List viewDidDisappear 1"}));
  EXPECT_EQ(picker->journal, (std::vector<std::string>{"Picker loadView", "Picker viewDidLoad",
                                                        "Picker viewWillAppear 1", "Picker viewDidAppear 1"}));

  // A second presentation while one is up is refused.
  LogCapture log;
  root->presentViewController(std::make_shared<UIViewController>(), false);
  EXPECT_EQ(navigation->presentedViewController(), pickerNavigation);
  EXPECT_TRUE(log.contains("already presenting"));

  root->journal.clear();
  picker->journal.clear();
  bool dismissed = false;
  // picker presents nothing itself, so the call goes on to dismiss the navigation controller it
  // sits in.
  picker->dismissViewControllerAnimated(true, [&] { dismissed = true; });
  finishAllAnimations();
  ASSERT_TRUE(dismissed);
  EXPECT_EQ(navigation->presentedViewController(), nullptr);
  EXPECT_EQ(picker->presentingViewController(), nullptr);
  EXPECT_EQ(pickerNavigation->view()->superview(), nullptr);
  EXPECT_EQ(picker->journal, (std::vector<std::string>{"Picker viewWillDisappear 1", "Picker viewDidDisappear 1"}));
  EXPECT_EQ(root->journal, (std::vector<std::string>{"List viewWillAppear 1", "List viewDidAppear 1"}));
}

TEST_F(PresentationTest, DismissingWithNothingPresentedDoesNothing) {
  auto root = std::make_shared<JournalingController>("Alone");
  showInWindow(root);
  root->journal.clear();
  bool ran = false;
  // With nothing to dismiss, the completion is dropped, so callers cannot count on it to run.
  root->dismissViewControllerAnimated(false, [&] { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_TRUE(root->journal.empty());
  EXPECT_TRUE(root->isViewVisible());
}

}  // namespace
