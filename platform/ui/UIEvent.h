#pragma once
// An event that carries touches to views.

#include "platform/foundation/NSObject.h"
#include "platform/ui/UIResponder.h"

class UIView;
class UIWindow;

enum UIEventType : int { UIEventTypeTouches, UIEventTypeMotion, UIEventTypeRemoteControl };

class UIEvent : public NSObject {
 public:
  UIEvent(UITouchSet touches, double timestamp) : touches_(std::move(touches)), timestamp_(timestamp) {}
  NS_DECLARE_CLASS(UIEvent)
  UIEventType type() const { return UIEventTypeTouches; }
  double timestamp() const { return timestamp_; }
  // Every finger on the screen at this event.
  const UITouchSet& allTouches() const { return touches_; }
  UITouchSet touchesForView(const UIView* view) const;
  UITouchSet touchesForWindow(const UIWindow* window) const;

 private:
  UITouchSet touches_;
  double timestamp_;
};
