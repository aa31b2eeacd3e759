#pragma once
// The strip behind the status bar above a navigation bar, painted in the
// bar's colour as it is when drawn (the bar's style may change after the
// strip was laid out). It follows the status bar, whoever shows or hides
// it: as tall as the status bar while that shows, nothing while it is
// hidden, so a full-screen screen that hides the status bar leaves no strip.

#include <memory>

#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIView.h"

class StatusBarBackdrop : public UIView {
 public:
  static std::shared_ptr<StatusBarBackdrop> behindBar(const std::shared_ptr<UINavigationBar>& bar);
  ~StatusBarBackdrop() override;

  // Takes the status bar's height, across the width of the superview.
  void followStatusBar();
  void drawRect(CGRect rect) override;

 private:
  std::weak_ptr<UINavigationBar> bar_;
  id statusBarObserver_;
};
