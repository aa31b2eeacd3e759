/*
 * Sends taps through a window into two tap-detecting views and checks what their delegate hears. A
 * recording delegate turns each call into a short text of view kind, tap count and point, so a
 * whole sequence compares as one list of strings. The views sit on a counting view, which shows
 * whether the touches also travel on to the view behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "photobrowser/PVTapDetectingImageView.h"
#include "photobrowser/PVTapDetectingView.h"
#include "platform/ui/UIWindow.h"

namespace {

// One log serves both delegate interfaces. The views get it as a raw pointer, so each test holds
// the shared pointer for as long as it taps.
class TapLog : public PVTapDetectingViewDelegate, public PVTapDetectingImageViewDelegate {
 public:
  void viewSingleTapDetected(UIView*, UITouch* touch) override { heard.push_back("view 1 " + at(touch)); }
  void viewDoubleTapDetected(UIView*, UITouch* touch) override { heard.push_back("view 2 " + at(touch)); }
  void viewTripleTapDetected(UIView*, UITouch* touch) override { heard.push_back("view 3 " + at(touch)); }
  void imageViewSingleTapDetected(UIImageView*, UITouch* touch) override { heard.push_back("image 1 " + at(touch)); }
  void imageViewDoubleTapDetected(UIImageView*, UITouch* touch) override { heard.push_back("image 2 " + at(touch)); }
  void imageViewTripleTapDetected(UIImageView*, UITouch* touch) override { heard.push_back("image 3 " + at(touch)); }
  // Answers yes for every selector but the one a test puts in ignored, which silences a single
  // operation.
  bool respondsToSelector(const std::string& selector) const override { return selector != ignored; }

  // The point is in the touched view's own coordinates, cut to whole numbers. The image view
  // starts at y 200, so a tap at 300,300 in the window is logged as 300,100.
  std::string at(UITouch* touch) const {
    CGPoint p = touch->locationInView(touch->view().get());
    return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
  }
  std::string ignored;
  std::vector<std::string> heard;
};

// What reaches the view behind the tap-detecting ones.
class Behind : public UIView {
 public:
  using UIView::UIView;
  void touchesBegan(const UITouchSet&, UIEvent*) override { ++began; }
  void touchesEnded(const UITouchSet&, UIEvent*) override { ++ended; }
  int began = 0, ended = 0;
};

TEST(TapDetectingViewTest, EachTapCountReachesItsOperationAndTheTouchesGoOnBehind) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->makeKeyAndVisible();
  auto behind = std::make_shared<Behind>(CGRectMake(0, 0, 320, 480));
  window->addSubview(behind);
  auto view = std::make_shared<PVTapDetectingView>(CGRectMake(0, 0, 320, 200));
  auto imageView = std::make_shared<PVTapDetectingImageView>(CGRectMake(0, 200, 320, 200));
  behind->addSubview(view);
  behind->addSubview(imageView);
  auto log = std::make_shared<TapLog>();
  view->setTapDelegate(log.get());
  imageView->setTapDelegate(log.get());
  EXPECT_TRUE(view->isUserInteractionEnabled());
  EXPECT_TRUE(imageView->isUserInteractionEnabled());

  // The fourth tap on the same spot is not heard by the delegate, yet its touches still count
  // behind: 4 here and 2 below make the 6 expected.
  for (int i = 0; i < 4; ++i) window->tap(CGPointMake(50, 60));
  EXPECT_EQ(log->heard, (std::vector<std::string>{"view 1 50,60", "view 2 50,60", "view 3 50,60"}));
  log->heard.clear();
  window->tap(CGPointMake(300, 300));  // far from the last: a new single tap
  window->tap(CGPointMake(300, 300));
  EXPECT_EQ(log->heard, (std::vector<std::string>{"image 1 300,100", "image 2 300,100"}));
  EXPECT_EQ(behind->began, 6);
  EXPECT_EQ(behind->ended, 6);
}

TEST(TapDetectingViewTest, OperationsTheDelegateDoesNotAnswerAreNotSentAndNoDelegateIsFine) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->makeKeyAndVisible();
  auto view = std::make_shared<PVTapDetectingView>(CGRectMake(0, 0, 320, 480));
  window->addSubview(view);
  // No delegate is set yet, so this tap only has to pass without harm.
  window->tap(CGPointMake(10, 10));
  auto log = std::make_shared<TapLog>();
  log->ignored = PVTapDetectingViewDelegate::kDoubleTap;
  view->setTapDelegate(log.get());
  // Far from the tap at 10,10, so the count starts again at one. The next tap is the ignored
  // double, which leaves a single entry.
  window->tap(CGPointMake(200, 400));
  window->tap(CGPointMake(200, 400));
  EXPECT_EQ(log->heard, (std::vector<std::string>{"view 1 200,400"}));
}

}  // namespace
