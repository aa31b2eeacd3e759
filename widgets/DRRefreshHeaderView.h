#pragma once
// The pull-down refresh view above a scroll view's content. It keeps the
// time of the last completed refresh in the user defaults under
// "DRRefreshHeaderView" and shows it.

#include <memory>

#include "platform/foundation/NSDate.h"
#include "widgets/DRRefreshBaseView.h"

extern const char* const DRRefreshHeaderLastUpdateKey;

class DRRefreshHeaderView : public DRRefreshBaseView {
 public:
  explicit DRRefreshHeaderView(CGRect frame = CGRectZero);
  NS_DECLARE_CLASS(DRRefreshHeaderView)

  static std::shared_ptr<DRRefreshHeaderView> header();

  // Places the header just above the content and loads the stored time.
  void setScrollView(const std::shared_ptr<UIScrollView>& scrollView) override;

  std::shared_ptr<NSDate> lastUpdateTime() const { return lastUpdateTime_; }
  // Stores the time (none removes it) and shows it.
  void setLastUpdateTime(const std::shared_ptr<NSDate>& date);
  void updateTimeLabel();

  void setState(RefreshViewState state) override;
  // The owner's top inset: the header comes into sight past it.
  double validY() const override { return scrollViewInitInset_.top; }
  std::int32_t viewType() const override { return -1; }

 private:
  void applyState(RefreshViewState state, RefreshViewState previous);

  std::shared_ptr<NSDate> lastUpdateTime_;
};
