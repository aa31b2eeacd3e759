#pragma once
// The spinning activity indicator: twelve spokes fading round, stepping
// while it animates. Hidden while stopped when hidesWhenStopped is set.

#include "platform/ui/UIView.h"

class NSTimer;

enum UIActivityIndicatorViewStyle : int {
  UIActivityIndicatorViewStyleWhiteLarge = 0,
  UIActivityIndicatorViewStyleWhite = 1,
  UIActivityIndicatorViewStyleGray = 2,
};

class UIActivityIndicatorView : public UIView {
 public:
  // 37 x 37 points for the large style, 20 x 20 for the others.
  explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyleWhite);
  explicit UIActivityIndicatorView(CGRect frame);
  ~UIActivityIndicatorView() override;
  NS_DECLARE_CLASS(UIActivityIndicatorView)

  UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
  void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
  // The spokes' colour; the style's (white or grey) when none is set.
  UIColorPtr color() const;
  void setColor(const UIColorPtr& color);
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }

  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;
  void didMoveToWindow() override;

 private:
  void updateTimer();
  UIActivityIndicatorViewStyle style_;
  UIColorPtr color_;
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
  int phase_ = 0;
  std::shared_ptr<NSTimer> timer_;
};
