// The animation entry points of UIView, over the shared animator.
#include "platform/ui/UIView.h"
#include "platform/ui/internal/ViewAnimator.h"

namespace {

// The handler and the name wait here between beginAnimations and commitAnimations; as
// function-local statics they are built at first use.
std::function<void(const std::string&, bool)>& pendingStopHandler() {
  static std::function<void(const std::string&, bool)> handler;
  return handler;
}
std::string& pendingAnimationID() {
  static std::string name;
  return name;
}

}  // namespace

void UIView::animateWithDuration(double duration, const std::function<void()>& animations) {
  animateWithDuration(duration, 0, 0, animations, nullptr);
}

void UIView::animateWithDuration(double duration, const std::function<void()>& animations,
                                 const std::function<void(bool)>& completion) {
  animateWithDuration(duration, 0, 0, animations, completion);
}

void UIView::animateWithDuration(double duration, double delay, unsigned options,
                                 const std::function<void()>& animations,
                                 const std::function<void(bool)>& completion) {
  auto& animator = ViewAnimator::shared();
  // The setters called by the block report their old and new values to the animator, so the group
  // has to be open before the block runs and committed after it.
  animator.begin({duration, delay, options, completion});
  if (animations) animations();
  animator.commit();
}

void UIView::beginAnimations(const std::string& animationID) {
  pendingAnimationID() = animationID;
  // Dropping the old handler here means a stop handler must be set after beginAnimations, not
  // before it.
  pendingStopHandler() = nullptr;
  ViewAnimator::shared().begin({});
}

void UIView::setAnimationDuration(double duration) {
  // With no group open, collecting() gives null and the setting is ignored.
  if (auto* settings = ViewAnimator::shared().collecting()) settings->duration = duration;
}

void UIView::setAnimationDelay(double delay) {
  if (auto* settings = ViewAnimator::shared().collecting()) settings->delay = delay;
}

void UIView::setAnimationCurve(UIViewAnimationCurve curve) {
  if (auto* settings = ViewAnimator::shared().collecting()) {
    // The curve occupies bits 16 and 17. They are cleared first because OR alone would mix curves:
    // ease-in (1) left in place under ease-out (2) would read as linear (3).
    settings->options = (settings->options & ~(3u << 16)) | (unsigned(curve) << 16);
  }
}

void UIView::setAnimationBeginsFromCurrentState(bool fromCurrentState) {
  if (auto* settings = ViewAnimator::shared().collecting()) {
    if (fromCurrentState) {
      settings->options |= UIViewAnimationOptionBeginFromCurrentState;
    } else {
      settings->options &= ~unsigned(UIViewAnimationOptionBeginFromCurrentState);
    }
  }
}

void UIView::setAnimationDidStopHandler(std::function<void(const std::string&, bool)> handler) {
  pendingStopHandler() = std::move(handler);
}

void UIView::commitAnimations() {
  auto& animator = ViewAnimator::shared();
  auto* settings = animator.collecting();
  if (!settings) return;
  // The group's settings were open until now; the stop handler becomes its completion.
  if (auto handler = std::move(pendingStopHandler())) {
    // Copied into the completion, since a later beginAnimations overwrites the pending name while
    // this group may still be running.
    std::string name = pendingAnimationID();
    settings->completion = [handler, name](bool finished) { handler(name, finished); };
  }
  // A moved-from std::function has an unspecified state, so it is emptied explicitly.
  pendingStopHandler() = nullptr;
  animator.commit();
}

bool UIView::areAnimationsEnabled() { return ViewAnimator::shared().enabled(); }
void UIView::setAnimationsEnabled(bool enabled) { ViewAnimator::shared().setEnabled(enabled); }

void UIView::performWithoutAnimation(const std::function<void()>& actions) {
  auto& animator = ViewAnimator::shared();
  // The earlier setting is put back rather than plain true, so a call nested in another leaves
  // animations off until the outer one ends.
  bool wasEnabled = animator.enabled();
  animator.setEnabled(false);
  if (actions) actions();
  animator.setEnabled(wasEnabled);
}
