#pragma once
// Recognises one finger moving right, left, right and left again along a
// horizontal line, then lifting: the gesture that opens an ad's debug dialog.
// The window's touch delivery hands it the touches; recognition and failure
// become the platform recognizer's states, so its targets, its delegate and
// the other recognizers of the touches take part as with any recognizer.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UIGestureRecognizer.h"

enum ORVGestureRecognizerState : long {
  ORVGestureRecognizerStatePossible = 0,
  ORVGestureRecognizerStateRecognized = 3,
  ORVGestureRecognizerStateFailed = 5,
};

class ORVImpressionTicketGestureRecognizerPrivate : public NSObject {
 public:
  NS_DECLARE_CLASS(ORVImpressionTicketGestureRecognizerPrivate)
  int gestureState = 0;
  std::uint64_t distanceMoved = 0;
};

class ORVImpressionTicketGestureRecognizer : public UIGestureRecognizer {
 public:
  // A leg shorter than this ends the gesture at its turn.
  static constexpr std::uint64_t kMinimumLegLength = 15;
  // Vertical drift allowed in one move step.
  static constexpr double kVerticalTolerance = 5.0;

  explicit ORVImpressionTicketGestureRecognizer(std::function<void()> action = {});
  NS_DECLARE_CLASS(ORVImpressionTicketGestureRecognizer)

  // The platform's touch operations, fed to the rules below.
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
  void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

  // The rules, by touch count and positions in the recognizer's view.
  void touchesBegan(std::size_t touchCount);
  void touchesMoved(CGPoint location, CGPoint previousLocation);
  void touchesEnded();
  void touchesCancelled();
  // Called when the gesture is recognised, after the platform targets.
  void setAction(std::function<void()> action) { action_ = std::move(action); }
  // Back to the start, as after recognition or failure.
  void reset() override;

  ORVGestureRecognizerState state() const { return state_; }
  int gestureState() const { return vars_->gestureState; }
  void setGestureState(int state) { vars_->gestureState = state; }
  std::uint64_t distanceMoved() const { return vars_->distanceMoved; }
  void setDistanceMoved(std::uint64_t distance) { vars_->distanceMoved = distance; }
  const std::shared_ptr<ORVImpressionTicketGestureRecognizerPrivate>& vars() const { return vars_; }
  void setVars(std::shared_ptr<ORVImpressionTicketGestureRecognizerPrivate> vars) { vars_ = std::move(vars); }

 private:
  void fail();
  void addStep(double dx);
  // Ends the leg at a turn: a long enough leg starts the next one with this step.
  void turn(double dx, int nextLeg);

  std::function<void()> action_;
  ORVGestureRecognizerState state_ = ORVGestureRecognizerStatePossible;
  std::shared_ptr<ORVImpressionTicketGestureRecognizerPrivate> vars_;
};
