#pragma once
// Controls: views that turn touches into control events and send the
// actions registered for those events to their targets.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/UIView.h"

enum UIControlEvents : unsigned {
  UIControlEventTouchDown = 1 << 0,
  UIControlEventTouchDownRepeat = 1 << 1,
  UIControlEventTouchDragInside = 1 << 2,
  UIControlEventTouchDragOutside = 1 << 3,
  UIControlEventTouchDragEnter = 1 << 4,
  UIControlEventTouchDragExit = 1 << 5,
  UIControlEventTouchUpInside = 1 << 6,
  UIControlEventTouchUpOutside = 1 << 7,
  UIControlEventTouchCancel = 1 << 8,
  UIControlEventValueChanged = 1 << 12,
  UIControlEventAllTouchEvents = 0x00000FFF,
  UIControlEventAllEvents = 0xFFFFFFFF,
};

enum UIControlState : unsigned {
  UIControlStateNormal = 0,
  UIControlStateHighlighted = 1 << 0,
  UIControlStateDisabled = 1 << 1,
  UIControlStateSelected = 1 << 2,
};

enum UIControlContentHorizontalAlignment : int {
  UIControlContentHorizontalAlignmentCenter,
  UIControlContentHorizontalAlignmentLeft,
  UIControlContentHorizontalAlignmentRight,
  UIControlContentHorizontalAlignmentFill,
};

enum UIControlContentVerticalAlignment : int {
  UIControlContentVerticalAlignmentCenter,
  UIControlContentVerticalAlignmentTop,
  UIControlContentVerticalAlignmentBottom,
  UIControlContentVerticalAlignmentFill,
};

class UIControl : public UIView {
 public:
  using Action = std::function<void(UIControl* sender, UIEvent* event)>;

  explicit UIControl(CGRect frame = CGRectZero) : UIView(frame) {}
  NS_DECLARE_CLASS(UIControl)

  // The target is held weakly: its action runs only while it lives. A
  // missing target means the action alone, which always runs.
  void addTarget(const id& target, Action action, unsigned events);
  // A member function of the target, with or without the sender.
  template <class T, class S>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)(S*), unsigned events) {
    std::weak_ptr<T> weak = target;
    addTarget(target, [weak, method](UIControl* sender, UIEvent*) {
      if (auto t = weak.lock()) (t.get()->*method)(static_cast<S*>(sender));
    }, events);
  }
  template <class T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)(), unsigned events) {
    std::weak_ptr<T> weak = target;
    addTarget(target, [weak, method](UIControl*, UIEvent*) {
      if (auto t = weak.lock()) (t.get()->*method)();
    }, events);
  }
  // Removes the target's actions for the events (every target's when none is given).
  void removeTarget(const NSObject* target, unsigned events = UIControlEventAllEvents);
  // The events some action is registered for.
  unsigned allControlEvents() const;
  std::size_t numberOfActions() const { return actions_.size(); }
  void sendActionsForControlEvents(unsigned events, UIEvent* event = nullptr);

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }
  UIControlState state() const;

  UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
  void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a);
  UIControlContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
  void setContentVerticalAlignment(UIControlContentVerticalAlignment a);

  // Touches become control events: down; drags inside, outside, entering
  // and leaving (with 70 points of slack around the bounds); up inside or
  // outside; cancel. A disabled control ignores touches.
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
  void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

 private:
  struct Registration {
    std::weak_ptr<NSObject> target;
    bool hasTarget;
    Action action;
    unsigned events;
  };
  bool isInsideWithSlack(CGPoint point) const;

  std::vector<Registration> actions_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
  UIControlContentHorizontalAlignment horizontalAlignment_ = UIControlContentHorizontalAlignmentCenter;
  UIControlContentVerticalAlignment verticalAlignment_ = UIControlContentVerticalAlignmentCenter;
};
