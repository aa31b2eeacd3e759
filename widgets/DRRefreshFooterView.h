#pragma once
// The pull-up load-more view just below a scroll view's content, or below
// the visible area when the content is shorter. It follows the content's
// size while it is visible and interactive.

#include <memory>

#include "widgets/DRRefreshBaseView.h"

class DRRefreshFooterView : public DRRefreshBaseView {
 public:
  explicit DRRefreshFooterView(CGRect frame = CGRectZero);
  ~DRRefreshFooterView() override;
  NS_DECLARE_CLASS(DRRefreshFooterView)

  static std::shared_ptr<DRRefreshFooterView> footer();

  // Also observes the content size, and places the footer.
  void setScrollView(const std::shared_ptr<UIScrollView>& scrollView) override;
  void setFrame(CGRect frame) override;
  void observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                              const std::shared_ptr<NSDictionary>& change, void* context) override;

  void adjustFrame();
  // How far the content reaches below the visible area (negative when it is shorter).
  double contentBreakView() const;
  // Ends refreshing without keeping the content offset: the inset animates back.
  void endRefreshingWithoutIdle() override;
  void free() override;

  void setState(RefreshViewState state) override;
  double validY() const override;
  std::int32_t viewType() const override { return 1; }

 private:
  void applyState(RefreshViewState state, RefreshViewState previous);

  bool withoutIdle_ = false;
};
