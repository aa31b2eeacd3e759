/*
 * Records a view's superview, index and frame on construction and puts them back on restore,
 * owning both views in between.
 */
#include "platform/ui/internal/ViewPlacement.h"

#include <algorithm>

ViewPlacement::ViewPlacement(const UIViewPtr& view) : view_(view) {
  if (!view_) return;
  frame_ = view_->frame();
  if (UIView* superview = view_->superview()) {
    superview_ = superview->self<UIView>();
    const auto& siblings = superview->subviews();
    index_ = std::find(siblings.begin(), siblings.end(), view_) - siblings.begin();
  }
}

void ViewPlacement::restore(bool frame) const {
  if (!view_) return;
  if (!superview_) {
    view_->removeFromSuperview();
  } else if (view_->superview() != superview_.get()) {
    superview_->insertSubview(view_, index_);
  }
  // The frame comes last, since it is measured in the superview's coordinates.
  if (frame) view_->setFrame(frame_);
}
