/*
 * Checks the view tree by direct calls, with no animation or main loop: geometry, adding and
 * removing, the hooks sent on a move, lifetime, resizing with the parent, layout, coordinate
 * conversion and hit testing. RecordingView supplies the log of hooks and the count of layout
 * passes, and the autoresizing cases come from a table of masks and expected frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

namespace {

// Records the hooks in the order they are called.
class RecordingView : public UIView {
 public:
  using UIView::UIView;
  // Hooks go unrecorded while this is null; the layout test leaves it so and reads layouts alone.
  std::vector<std::string>* log = nullptr;
  int layouts = 0;
  void willMoveToSuperview(UIView* s) override { note(s ? "willMoveToSuperview" : "willMoveToSuperview(nil)"); }
  void didMoveToSuperview() override { note("didMoveToSuperview"); }
  void willMoveToWindow(UIWindow* w) override { note(w ? "willMoveToWindow" : "willMoveToWindow(nil)"); }
  void didMoveToWindow() override { note("didMoveToWindow"); }
  void layoutSubviews() override { ++layouts; }

 private:
  void note(const std::string& what) {
    if (log) log->push_back(what);
  }
};

}  // namespace

TEST(ViewHierarchyTest, FrameBoundsAndCenterStayConsistent) {
  auto view = std::make_shared<UIView>(CGRectMake(10, 20, 100, 50));
  EXPECT_EQ(view->center(), CGPointMake(60, 45));
  EXPECT_EQ(view->bounds(), CGRectMake(0, 0, 100, 50));
  view->setCenter({100, 100});
  EXPECT_EQ(view->frame(), CGRectMake(50, 75, 100, 50));
  // The bounds origin of 30 shifts the content, not the frame. The new width of 40 is laid around
  // the centre at 100, so the frame starts at 80.
  view->setBounds(CGRectMake(0, 30, 40, 50));
  EXPECT_EQ(view->frame(), CGRectMake(80, 75, 40, 50));
  // Under a transform the frame is the bounding box, the bounds keep the size.
  view->setTransform(CGAffineTransformMakeScale(2, 2));
  // Twice 40 x 50 is 80 x 100; around the centre (100, 100) that starts at 100 - 40 and 100 - 50.
  EXPECT_EQ(view->frame(), CGRectMake(60, 50, 80, 100));
  EXPECT_EQ(view->bounds().size, CGSizeMake(40, 50));
}

TEST(ViewHierarchyTest, AddingMovingAndRemovingSubviews) {
  auto a = std::make_shared<UIView>(), b = std::make_shared<UIView>();
  auto child = std::make_shared<UIView>(), other = std::make_shared<UIView>();
  a->addSubview(child);
  a->addSubview(other);
  EXPECT_EQ(child->superview(), a.get());
  a->addSubview(child);  // again: moves to the front, no duplicate
  ASSERT_EQ(a->subviews().size(), 2u);
  EXPECT_EQ(a->subviews().back(), child);
  a->sendSubviewToBack(child.get());
  EXPECT_EQ(a->subviews().front(), child);
  a->insertSubviewAboveSubview(child, other.get());
  EXPECT_EQ(a->subviews().back(), child);
  b->addSubview(child);  // moves between superviews
  EXPECT_EQ(a->subviews().size(), 1u);
  EXPECT_EQ(child->superview(), b.get());
  a->addSubview(a);  // a view cannot contain itself
  child->addSubview(b);  // nor an ancestor
  EXPECT_EQ(b->superview(), nullptr);
  child->removeFromSuperview();
  EXPECT_TRUE(b->subviews().empty());
  EXPECT_EQ(child->superview(), nullptr);
  child->setTag(7);
  a->addSubview(child);
  EXPECT_EQ(a->viewWithTag(7), child);
  EXPECT_EQ(a->viewWithTag(8), nullptr);
}

TEST(ViewHierarchyTest, HooksAndWindowFollowTheTree) {
  std::vector<std::string> log;
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  auto container = std::make_shared<UIView>();
  auto leaf = std::make_shared<RecordingView>();
  leaf->log = &log;
  container->addSubview(leaf);
  EXPECT_EQ(log, (std::vector<std::string>{"willMoveToSuperview", "didMoveToSuperview"}));
  log.clear();
  // leaf keeps its superview here, so it hears of the window alone, passed down through container.
  window->addSubview(container);
  EXPECT_EQ(log, (std::vector<std::string>{"willMoveToWindow", "didMoveToWindow"}));
  EXPECT_EQ(leaf->window(), window.get());
  log.clear();
  leaf->removeFromSuperview();
  // The window hooks come nested between the two superview hooks.
  EXPECT_EQ(log, (std::vector<std::string>{"willMoveToSuperview(nil)", "willMoveToWindow(nil)", "didMoveToWindow",
                                           "didMoveToSuperview"}));
  EXPECT_EQ(leaf->window(), nullptr);
}

TEST(ViewHierarchyTest, RemovingTheLastReferenceFromTheTreeIsSafe) {
  auto parent = std::make_shared<UIView>();
  std::weak_ptr<UIView> weakChild;
  {
    auto child = std::make_shared<UIView>();
    weakChild = child;
    parent->addSubview(child);
  }
  // The parent held the last lasting reference. The pointer from lock() keeps the child alive
  // until the end of this statement, after which it is gone.
  weakChild.lock()->removeFromSuperview();
  EXPECT_TRUE(weakChild.expired());
  auto orphan = std::make_shared<UIView>();
  {
    auto temporaryParent = std::make_shared<UIView>();
    // temporaryParent dies at the closing brace while orphan lives on, so the child's superview
    // pointer has to be cleared then, or it would dangle.
    temporaryParent->addSubview(orphan);
  }
  EXPECT_EQ(orphan->superview(), nullptr);
}

struct AutoresizeCase {
  const char* name;
  unsigned mask;
  CGRect expected;  // of a 100 x 50 child at (10, 20) after its 200 x 100 parent becomes 300 x 200
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside the struct;
// without it a failing case would be shown as raw bytes.
void PrintTo(const AutoresizeCase& c, std::ostream* os) { *os << c.name; }

class AutoresizingTest : public testing::TestWithParam<AutoresizeCase> {};

TEST_P(AutoresizingTest, SpreadsTheChangeOverFlexibleParts) {
  auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 200, 100));
  auto child = std::make_shared<UIView>(CGRectMake(10, 20, 100, 50));
  child->setAutoresizingMask(GetParam().mask);
  // The child has to be in place before the parent is resized, because the mask acts on the change
  // of the parent's size.
  parent->addSubview(child);
  parent->setFrame(CGRectMake(0, 0, 300, 200));
  EXPECT_EQ(child->frame(), GetParam().expected);
}

// The parent grows by 100 both ways. A part that alone is flexible on its axis takes the whole of
// it: a width of 100 becomes 200, a left margin of 10 becomes 110. The lambda at the end turns the
// names into test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Masks, AutoresizingTest,
    testing::Values(
        AutoresizeCase{"None", UIViewAutoresizingNone, CGRectMake(10, 20, 100, 50)},
        AutoresizeCase{"WidthAndHeight", UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight,
                       CGRectMake(10, 20, 200, 150)},
        AutoresizeCase{"LeftAndTopMargins",
                       UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin,
                       CGRectMake(110, 120, 100, 50)},
        // Margins 10 and 90, 20 and 30: the extra 100 splits 10:90, the extra 100 splits 20:30.
        AutoresizeCase{"AllMarginsKeepsSize", 45u, CGRectMake(20, 60, 100, 50)},
        // Width 100 and right margin 90 share the extra 100 proportionally.
        AutoresizeCase{"WidthAndRightMargin",
                       UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin,
                       CGRectMake(10, 20, 100 + 100.0 * 100 / 190, 50)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewHierarchyTest, LayoutRunsOnceWhenAskedAndAfterResizing) {
  auto view = std::make_shared<RecordingView>(CGRectMake(0, 0, 10, 10));
  // A new view starts out needing layout, so the first call runs it.
  view->layoutIfNeeded();
  EXPECT_EQ(view->layouts, 1);
  view->layoutIfNeeded();
  EXPECT_EQ(view->layouts, 1);
  view->setFrame(CGRectMake(5, 5, 10, 10));  // moving alone asks for no layout
  view->layoutIfNeeded();
  EXPECT_EQ(view->layouts, 1);
  view->setFrame(CGRectMake(0, 0, 20, 10));
  view->layoutIfNeeded();
  EXPECT_EQ(view->layouts, 2);
}

TEST(ViewHierarchyTest, ConvertsBetweenViewsThroughTransformsAndScrolling) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  auto scroller = std::make_shared<UIView>(CGRectMake(0, 100, 320, 200));
  scroller->setBounds(CGRectMake(0, 50, 320, 200));  // scrolled down by 50
  auto inner = std::make_shared<UIView>(CGRectMake(10, 60, 40, 40));
  window->addSubview(scroller);
  scroller->addSubview(inner);
  // (0, 0) in inner is (10, 60) in scroller; taking off the scroll of 50 and adding the frame's
  // 100 gives (10, 110). A nullptr target stands for the window.
  EXPECT_EQ(inner->convertPointToView({0, 0}, nullptr), CGPointMake(10, 110));
  EXPECT_EQ(inner->convertPointFromView({10, 110}, window.get()), CGPointZero);
  EXPECT_EQ(inner->convertRectToView(inner->bounds(), scroller.get()), inner->frame());
  inner->setTransform(CGAffineTransformMakeScale(2, 2));  // about its centre (30, 80)
  // Half of 40, doubled, is 40, so the corner lies at 30 - 40 and 80 - 40.
  EXPECT_EQ(inner->convertPointToView({0, 0}, scroller.get()), CGPointMake(-10, 40));
}

TEST(ViewHierarchyTest, HitTestingFindsTheFrontMostInteractiveView) {
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
  auto back = std::make_shared<UIView>(CGRectMake(0, 0, 50, 50));
  auto front = std::make_shared<UIView>(CGRectMake(25, 25, 50, 50));
  auto outside = std::make_shared<UIView>(CGRectMake(90, 90, 50, 50));
  root->addSubview(back);
  root->addSubview(front);
  root->addSubview(outside);
  // (30, 30) lies in both back and front; front was added later and wins.
  EXPECT_EQ(root->hitTest({30, 30}, nullptr), front);
  EXPECT_EQ(root->hitTest({10, 10}, nullptr), back);
  EXPECT_EQ(root->hitTest({95, 95}, nullptr), outside);
  EXPECT_EQ(root->hitTest({120, 120}, nullptr), nullptr);  // outside the root: not even its subview
  front->setUserInteractionEnabled(false);
  EXPECT_EQ(root->hitTest({30, 30}, nullptr), back);
  back->setHidden(true);
  EXPECT_EQ(root->hitTest({30, 30}, nullptr), root);
  back->setHidden(false);
  // A view that is not hidden but almost transparent is passed over as well.
  back->setAlpha(0.005);
  EXPECT_EQ(root->hitTest({10, 10}, nullptr), root);
}
