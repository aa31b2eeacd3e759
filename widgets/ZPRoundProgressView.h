#pragma once
// The determinate indicator of the progress HUD: a pie on a faint disc with
// a white ring, filled clockwise from twelve o'clock as the progress goes
// from 0 to 1.

#include <memory>

#include "platform/ui/UIView.h"

class ZPRoundProgressView : public UIView {
 public:
  // 37 x 37 points at the origin.
  ZPRoundProgressView();
  explicit ZPRoundProgressView(CGRect frame);
  NS_DECLARE_CLASS(ZPRoundProgressView)

  float progress() const { return progress_; }
  // Not clamped.
  void setProgress(float progress);

  void drawRect(CGRect rect) override;

 private:
  float progress_ = 0;
};
