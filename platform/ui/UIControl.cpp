/*
 * Follows a touch from down to up or cancel, turns it into control events and runs the registered
 * actions whose event mask overlaps them. A touch down starts tracking, and moves, ups and cancels
 * are ignored without it. The flags are updated before the actions are sent, so an action that
 * asks the control sees the new state.
 */
#include "platform/ui/UIControl.h"

#include "platform/ui/UITouch.h"

namespace {
constexpr CGFloat kTouchSlack = 70;
}  // namespace

// Registrations are not merged: adding the same action twice runs it twice. Whether a target was
// given is stored apart, because an expired weak pointer looks the same as one that was never set.
void UIControl::addTarget(const id& target, Action action, unsigned events) {
  if (!action || events == 0) return;
  actions_.push_back({target, target != nullptr, std::move(action), events});
}

void UIControl::removeTarget(const NSObject* target, unsigned events) {
  for (auto& registration : actions_) {
    // Clears just the given bits: a registration for 0x41 that loses 0x40 stays for 0x01, and is
    // erased below once no bits are left.
    if (!target || registration.target.lock().get() == target) registration.events &= ~events;
  }
  std::erase_if(actions_, [](const Registration& r) { return r.events == 0; });
}

unsigned UIControl::allControlEvents() const {
  unsigned events = 0;
  for (const auto& registration : actions_) events |= registration.events;
  return events;
}

void UIControl::sendActionsForControlEvents(unsigned events, UIEvent* event) {
  // An action may drop the last outside reference to the control, which must outlive the loop.
  auto keep = self<UIControl>();
  auto actions = actions_;  // an action may change the registrations
  for (const auto& registration : actions) {
    if (!(registration.events & events)) continue;
    // Checked at each turn, so a target that died during an earlier action is skipped. A
    // registration runs once per send, however many of its bits match.
    if (registration.hasTarget && registration.target.expired()) continue;
    registration.action(this, event);
  }
}

void UIControl::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) highlighted_ = false;
  setNeedsDisplay();
}

void UIControl::setSelected(bool selected) {
  selected_ = selected;
  setNeedsDisplay();
}

void UIControl::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

UIControlState UIControl::state() const {
  // The flags are independent bits: disabled and selected together give 2 | 4 = 6.
  unsigned s = UIControlStateNormal;
  if (highlighted_) s |= UIControlStateHighlighted;
  if (!enabled_) s |= UIControlStateDisabled;
  if (selected_) s |= UIControlStateSelected;
  return UIControlState(s);
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment a) {
  horizontalAlignment_ = a;
  setNeedsLayout();
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment a) {
  verticalAlignment_ = a;
  setNeedsLayout();
}

bool UIControl::isInsideWithSlack(CGPoint point) const {
  // Negative insets grow the rectangle: bounds 100 wide starting at 0 accept x from -70 to 170.
  return CGRectContainsPoint(CGRectInset(bounds(), -kTouchSlack, -kTouchSlack), point);
}

void UIControl::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  if (!enabled_ || touches.empty()) return;
  tracking_ = true;
  touchInside_ = true;
  setHighlighted(true);
  unsigned events = UIControlEventTouchDown;
  // A second tap sends both events in one mask, 1 | 2 = 3.
  if (touches.front()->tapCount() > 1) events |= UIControlEventTouchDownRepeat;
  sendActionsForControlEvents(events, event);
}

void UIControl::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  if (!enabled_ || !tracking_ || touches.empty()) return;
  bool inside = isInsideWithSlack(touches.front()->locationInView(this));
  unsigned events = inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
  // Crossing the edge adds to the drag event: leaving sends outside and exit together, 8 | 32 =
  // 40.
  if (inside != touchInside_) events |= inside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit;
  touchInside_ = inside;
  setHighlighted(inside);
  sendActionsForControlEvents(events, event);
}

void UIControl::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  if (!enabled_ || !tracking_ || touches.empty()) return;
  bool inside = isInsideWithSlack(touches.front()->locationInView(this));
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside, event);
}

void UIControl::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
  // Does not test enabled_, so a control disabled in the middle of a touch still leaves tracking
  // here.
  if (!tracking_) return;
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(UIControlEventTouchCancel, event);
}
