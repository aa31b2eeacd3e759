#pragma once
// Gesture recognizers: attached to a view, they see every touch that begins
// in the view or its descendants (before the view itself does) and turn the
// touches into a gesture, calling their targets' actions as their state
// changes. A recognizer that recognizes fails the other recognizers of its
// touches (unless a delegate lets them run together) and, with
// cancelsTouchesInView, cancels the touches in the view. Subclasses override
// the touch operations and set the state.

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSObject.h"
#include "platform/ui/UIResponder.h"

class UIView;
class UITouch;
class UIEvent;
class UIGestureRecognizer;

enum UIGestureRecognizerState : int {
  UIGestureRecognizerStatePossible = 0,
  UIGestureRecognizerStateBegan = 1,
  UIGestureRecognizerStateChanged = 2,
  UIGestureRecognizerStateEnded = 3,
  UIGestureRecognizerStateCancelled = 4,
  UIGestureRecognizerStateFailed = 5,
  UIGestureRecognizerStateRecognized = UIGestureRecognizerStateEnded,
};

// Every operation is optional.
class UIGestureRecognizerDelegate {
 public:
  virtual ~UIGestureRecognizerDelegate() = default;
  // Answering false when the recognizer is about to begin (or recognize) fails it.
  virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) { return true; }
  // Answering false keeps this touch from the recognizer.
  virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* recognizer, UITouch* touch) { return true; }
  // Either recognizer's delegate answering true lets both recognize at once.
  virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer* recognizer,
                                                                                   UIGestureRecognizer* other) {
    return false;
  }
};

class UIGestureRecognizer : public NSObject {
 public:
  using Action = std::function<void(UIGestureRecognizer*)>;

  UIGestureRecognizer() = default;
  // Made with one target and action.
  UIGestureRecognizer(const id& target, Action action);
  ~UIGestureRecognizer() override;
  NS_DECLARE_CLASS(UIGestureRecognizer)

  // The target is held weakly; the action runs only while it lives. A
  // missing target means the action alone (it always runs).
  void addTarget(const id& target, Action action);
  template <class T, class R>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)(R*)) {
    std::weak_ptr<T> weak = target;
    addTarget(target, [weak, method](UIGestureRecognizer* r) {
      if (auto t = weak.lock()) (t.get()->*method)(static_cast<R*>(r));
    });
  }
  // Removes the actions of the target (all of them when none is given).
  void removeTarget(const NSObject* target);

  UIGestureRecognizerState state() const { return state_; }
  // Recognizers change their own state; see the class comment.
  void setState(UIGestureRecognizerState state);

  bool isEnabled() const { return enabled_; }
  // Disabling a recognizer in the middle of a gesture cancels it.
  void setEnabled(bool enabled);
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
  bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
  void setDelaysTouchesBegan(bool delays) { delaysTouchesBegan_ = delays; }
  bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
  void setDelaysTouchesEnded(bool delays) { delaysTouchesEnded_ = delays; }

  // Held weakly.
  std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<UIGestureRecognizerDelegate>& delegate) { delegate_ = delegate; }

  UIView* view() const { return view_; }

  // This recognizer recognizes only once `other` has failed; it fails when
  // `other` recognizes.
  void requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other);

  // The centre of the touches it tracks, in the view's coordinates.
  virtual CGPoint locationInView(const UIView* view) const;
  std::size_t numberOfTouches() const { return touches_.size(); }
  CGPoint locationOfTouch(std::size_t index, const UIView* view) const;

  // Back to the possible state with no touches; called after the gesture
  // has ended (recognized, cancelled or failed) and its touches are up.
  virtual void reset();

  // Each overriding operation calls the base first, which tracks the touches.
  virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
  virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
  virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
  virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);

  // --- for views and the delivery of touches ---
  void attachToView(UIView* view) { view_ = view; }
  bool isTerminal() const;
  bool hasRecognized() const;
  const UITouchSet& trackedTouches() const { return touches_; }
  bool recognizesSimultaneouslyWith(UIGestureRecognizer* other);

 private:
  struct Target {
    std::weak_ptr<NSObject> target;
    bool hasTarget;
    Action action;
  };
  void sendActions();
  void requiredRecognizerEnded(bool recognized);

  std::vector<Target> targets_;
  UIGestureRecognizerState state_ = UIGestureRecognizerStatePossible;
  // A recognition held back until the recognizers it waits for have failed.
  UIGestureRecognizerState pendingState_ = UIGestureRecognizerStatePossible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  bool delaysTouchesBegan_ = false;
  bool delaysTouchesEnded_ = true;
  std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
  UIView* view_ = nullptr;
  UITouchSet touches_;
  std::vector<std::weak_ptr<UIGestureRecognizer>> requiredToFail_;
  std::vector<std::weak_ptr<UIGestureRecognizer>> dependents_;
};
