/*
 * Keeps track of the one first responder and hands touches up the chain. A default touch method
 * calls the same method on nextResponder(), so a touch climbs until an override keeps it or there
 * is no next responder, where it is dropped.
 */
#include "platform/ui/UIResponder.h"

namespace {
// Only the main thread handles events, so one slot serves the process.
std::weak_ptr<UIResponder>& firstResponderSlot() {
  // Weak, so a destroyed responder simply reads as none.
  static std::weak_ptr<UIResponder> slot;
  return slot;
}
}  // namespace

bool UIResponder::becomeFirstResponder() {
  if (!canBecomeFirstResponder()) return false;
  // The current holder must give way first; if it refuses, it stays first and this call fails.
  if (auto current = firstResponderSlot().lock(); current && current.get() != this) {
    if (!current->resignFirstResponder()) return false;
  }
  firstResponderSlot() = self<UIResponder>();
  return true;
}

bool UIResponder::resignFirstResponder() {
  if (!canResignFirstResponder()) return false;
  // Resigning succeeds even when this is not first, but must not clear another responder's slot.
  if (isFirstResponder()) firstResponderSlot().reset();
  return true;
}

bool UIResponder::isFirstResponder() const { return firstResponderSlot().lock().get() == this; }

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder() { return firstResponderSlot().lock(); }

void UIResponder::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  if (auto next = nextResponder()) next->touchesBegan(touches, event);
}
void UIResponder::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  if (auto next = nextResponder()) next->touchesMoved(touches, event);
}
void UIResponder::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  if (auto next = nextResponder()) next->touchesEnded(touches, event);
}
void UIResponder::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
  if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}
