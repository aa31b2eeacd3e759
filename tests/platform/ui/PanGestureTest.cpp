#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIWindow.h"

// A handler of a pan on a moved and scaled view still reads the finger's
// place and speed in window coordinates, as an interactive transition
// driven by the pan needs them.
TEST(PanGesture, HandlerReadsLocationAndVelocityInWindowCoordinates) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->makeKeyAndVisible();
  auto ad = std::make_shared<UIView>(CGRectMake(40, 100, 200, 100));
  ad->setTransform(CGAffineTransformMakeScale(0.5, 0.5));
  window->addSubview(ad);
  auto pan = std::make_shared<UIPanGestureRecognizer>();
  struct Reading {
    UIGestureRecognizerState state;
    CGPoint location, velocity;
  };
  std::vector<Reading> readings;
  pan->addTarget(nullptr, [&](UIGestureRecognizer* r) {
    auto* p = static_cast<UIPanGestureRecognizer*>(r);
    readings.push_back({p->state(), p->locationInView(nullptr), p->velocityInView(nullptr)});
  });
  ad->addGestureRecognizer(pan);

  struct Stroke {
    CGPoint from, to;
    int verticalSign;
  } strokes[] = {{{140, 150}, {140, 250}, 1}, {{140, 150}, {140, 20}, -1}};
  for (const auto& stroke : strokes) {
    readings.clear();
    window->drag(stroke.from, stroke.to, 10);
    ASSERT_FALSE(readings.empty());
    const Reading& last = readings.back();
    EXPECT_EQ(last.state, UIGestureRecognizerStateEnded);
    EXPECT_EQ(last.location, stroke.to);
    EXPECT_EQ(last.velocity.x, 0);
    EXPECT_EQ(last.velocity.y > 0 ? 1 : last.velocity.y < 0 ? -1 : 0, stroke.verticalSign) << stroke.to.y;
  }
}
