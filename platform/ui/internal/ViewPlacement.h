#pragma once
// Where a view sits among its superview's subviews, kept so that a
// transition that moved the view into its container can put it back.

#include <cstddef>

#include "platform/ui/UIView.h"

class ViewPlacement {
 public:
  // Nothing to keep for a missing view.
  explicit ViewPlacement(const UIViewPtr& view);
  // Back into its superview at its old index (out of any superview when it
  // had none); with `frame`, also at its old frame.
  void restore(bool frame) const;
  std::size_t index() const { return index_; }

 private:
  UIViewPtr view_;
  UIViewPtr superview_;
  std::size_t index_ = 0;
  CGRect frame_;
};
