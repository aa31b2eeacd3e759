/*
 * Drives the gesture recognizer with synthetic touches and checks its state and how often its
 * action fires. A table of strokes goes through play, which turns legs into moves, and a second
 * test feeds the recognizer by hand to see a cancel clear its progress.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ads/web/ORVImpressionTicketGestureRecognizer.h"

namespace {

// Horizontal strokes: each leg is a run of one-point steps (or of the given
// step), signed by direction; y drifts by `dy` per step.
struct Stroke {
  std::vector<double> legs;
  double step = 1.0;
  double dy = 0.0;
  std::size_t fingers = 1;
};

// The counter is declared before the recognizer, so it outlives the callback that refers to it.
ORVGestureRecognizerState play(const Stroke& stroke, int* fired = nullptr) {
  int actions = 0;
  auto held = std::make_shared<ORVImpressionTicketGestureRecognizer>([&] { ++actions; });
  auto& recognizer = *held;
  recognizer.touchesBegan(stroke.fingers);
  CGPoint at{100, 100};
  for (double leg : stroke.legs) {
    double remaining = std::fabs(leg);
    double direction = leg < 0 ? -1 : 1;
    // The tolerance absorbs rounding left by repeated subtraction, which could otherwise add a
    // tiny extra move.
    while (remaining > 1e-9) {
      double step = std::min(stroke.step, remaining);
      CGPoint next{at.x + direction * step, at.y + stroke.dy};
      recognizer.touchesMoved(next, at);
      at = next;
      remaining -= step;
    }
  }
  recognizer.touchesEnded();
  if (fired) *fired = actions;
  return recognizer.state();
}

// A last leg of 3 points is enough, but a first leg of 14 is not. Moves of 0.6 points each count
// as 0, so even a leg of 30 points adds up to nothing.
TEST(ImpressionTicketGesture, Cases) {
  struct Case {
    const char* name;
    Stroke stroke;
    ORVGestureRecognizerState expected;
  } cases[] = {
      {"right, left, right, short left", {{20, -20, 20, -3}}, ORVGestureRecognizerStateRecognized},
      {"first leg too short", {{14, -20, 20, -20}}, ORVGestureRecognizerStateFailed},
      {"starts to the left", {{-20, 20, -20, 20}}, ORVGestureRecognizerStateFailed},
      {"lift without the fourth leg", {{20, -20, 20}}, ORVGestureRecognizerStateFailed},
      {"fifth leg to the right", {{20, -20, 20, -20, 5}}, ORVGestureRecognizerStateFailed},
      {"two fingers", {{20, -20, 20, -20}, 1.0, 0.0, 2}, ORVGestureRecognizerStateFailed},
      {"steps of 5 points up each", {{20, -20, 20, -20}, 20.0, 5.0}, ORVGestureRecognizerStateRecognized},
      {"one step of 6 points up", {{20, -20, 20, -20}, 20.0, 6.0}, ORVGestureRecognizerStateFailed},
      {"fractions are dropped at every step", {{30, -20, 20, -20}, 0.6}, ORVGestureRecognizerStateFailed},
  };
  for (const auto& c : cases) {
    int fired = 0;
    EXPECT_EQ(play(c.stroke, &fired), c.expected) << c.name;
    EXPECT_EQ(fired, c.expected == ORVGestureRecognizerStateRecognized ? 1 : 0) << c.name;
  }
}

// One move from x 100 to x 120 counts 20 points and enters gesture state 1; cancelling must undo
// both.
TEST(ImpressionTicketGesture, CancelAndResetStartAgain) {
  auto held = std::make_shared<ORVImpressionTicketGestureRecognizer>();
  auto& recognizer = *held;
  recognizer.touchesBegan(1);
  recognizer.touchesMoved({120, 0}, {100, 0});
  EXPECT_EQ(recognizer.gestureState(), 1);
  EXPECT_EQ(recognizer.distanceMoved(), 20u);
  recognizer.touchesCancelled();
  EXPECT_EQ(recognizer.state(), ORVGestureRecognizerStatePossible);
  EXPECT_EQ(recognizer.gestureState(), 0);
  EXPECT_EQ(recognizer.distanceMoved(), 0u);
}

}  // namespace
