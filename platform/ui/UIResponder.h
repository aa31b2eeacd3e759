#pragma once
// The responder chain: touches a view does not handle travel to its next
// responder (its view controller when it is one's root view, else its
// superview, up to the window and on to the application).

#include <memory>
#include <vector>

#include "platform/foundation/NSObject.h"

class UITouch;
class UIEvent;
using UITouchSet = std::vector<std::shared_ptr<UITouch>>;

class UIResponder : public NSObject {
 public:
  NS_DECLARE_CLASS(UIResponder)

  virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool becomeFirstResponder();
  virtual bool canResignFirstResponder() const { return true; }
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  // The responder that is first now, if any.
  static std::shared_ptr<UIResponder> currentFirstResponder();

  // Each passes the touches on to the next responder unless overridden.
  virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
  virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
  virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
  virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);
};
