/*
 * Drives a header through the refresh states: a state change sets the status text, turns the arrow
 * and animates the scroll view's top inset, which holds the header in sight while a refresh runs.
 * setState drops repeats, lets the base act first and then hands over to applyState. When a
 * refresh ends, the current time goes to the user defaults and on to the label.
 */
#include "widgets/DRRefreshHeaderView.h"

#include <cmath>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "widgets/RefreshUpdateTimeText.h"

const char* const DRRefreshHeaderLastUpdateKey = "DRRefreshHeaderView";

DRRefreshHeaderView::DRRefreshHeaderView(CGRect frame) : DRRefreshBaseView(frame) {
  // setState would return early if state_ already held Normal, so the initial look is applied
  // directly.
  applyState(RefreshViewStateNormal, RefreshViewState(0));
}

std::shared_ptr<DRRefreshHeaderView> DRRefreshHeaderView::header() { return std::make_shared<DRRefreshHeaderView>(); }

void DRRefreshHeaderView::setScrollView(const std::shared_ptr<UIScrollView>& scrollView) {
  DRRefreshBaseView::setScrollView(scrollView);
  if (!scrollView) return;
  setFrame(CGRectMake(0, -kViewHeight, scrollView->frame().size.width, kViewHeight));
  setLastUpdateTime(as<NSDate>(NSUserDefaults::standardUserDefaults()->objectForKey(DRRefreshHeaderLastUpdateKey)));
}

void DRRefreshHeaderView::setLastUpdateTime(const std::shared_ptr<NSDate>& date) {
  lastUpdateTime_ = date;
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setObjectForKey(date, DRRefreshHeaderLastUpdateKey);
  defaults->synchronize();
  updateTimeLabel();
}

void DRRefreshHeaderView::updateTimeLabel() {
  // Without a time the label keeps the text it has.
  if (!lastUpdateTime_) return;
  if (auto label = lastUpdateTimeLabel())
    label->setText("最后更新：" + refreshUpdateTimeText(*lastUpdateTime_, *NSDate::date()));
}

void DRRefreshHeaderView::setState(RefreshViewState state) {
  if (state == state_) return;
  // Read before the base call, because the Normal case must know which state was left.
  const RefreshViewState previous = state_;
  DRRefreshBaseView::setState(state);
  applyState(state, previous);
}

void DRRefreshHeaderView::applyState(RefreshViewState state, RefreshViewState previous) {
  auto status = statusLabel();
  auto arrow = arrowImage();
  auto scroll = scrollView();
  const UIEdgeInsets initial = scrollViewInitInset_;
  switch (state) {
    case RefreshViewStateRefreshing:
      if (status) status->setText("正在帮你刷新...");
      UIView::animateWithDuration(kStateAnimationDuration, [arrow, scroll, initial] {
        if (arrow) arrow->setTransform(CGAffineTransformIdentity);
        if (!scroll) return;
        // Starts from the current inset so that only the top changes and a bottom inset set
        // meanwhile survives. The offset below is the exact negative of the new top: an initial
        // top of 20 and a view height of 64 would give 84 and -84, which puts the whole header in
        // sight.
        UIEdgeInsets inset = scroll->contentInset();
        inset.top = initial.top + kViewHeight;
        scroll->setContentInset(inset);
        scroll->setContentOffset(CGPointMake(0, -initial.top - kViewHeight));
      });
      break;
    case RefreshViewStatePulling:
      if (status) status->setText("松开立即刷新");
      UIView::animateWithDuration(kStateAnimationDuration, [arrow, scroll, initial] {
        if (arrow) arrow->setTransform(CGAffineTransformMakeRotation(M_PI));
        if (!scroll) return;
        UIEdgeInsets inset = scroll->contentInset();
        inset.top = initial.top;
        scroll->setContentInset(inset);
      });
      break;
    case RefreshViewStateNormal:
      if (status) status->setText("上拉可以刷新");
      UIView::animateWithDuration(kStateAnimationDuration, [arrow, scroll, initial] {
        if (arrow) arrow->setTransform(CGAffineTransformIdentity);
        if (!scroll) return;
        UIEdgeInsets inset = scroll->contentInset();
        inset.top = initial.top;
        scroll->setContentInset(inset);
      });
      // Only leaving Refreshing counts as a completed refresh; going from Pulling back to Normal
      // keeps the old time.
      if (previous == RefreshViewStateRefreshing) setLastUpdateTime(NSDate::date());
      break;
    default:
      break;
  }
}
