#include "widgets/DRRefreshFooterView.h"

#include <cmath>

#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"

namespace {
const char* const kContentSize = "contentSize";

// Whether the content offset lies within the range the scroll view will have
// once its bottom inset is back to the owner's.
bool offsetStaysInRangeWithoutBand(const UIScrollView& scroll, CGFloat ownerBottomInset) {
  const CGFloat band = scroll.contentInset().bottom - ownerBottomInset;
  return scroll.contentOffset().y <= scroll.maximumContentOffset().y - band;
}
}  // namespace

DRRefreshFooterView::DRRefreshFooterView(CGRect frame) : DRRefreshBaseView(frame) {
  if (auto time = lastUpdateTimeLabel()) time->removeFromSuperview();
  lastUpdateTimeLabel_.reset();
  // The base placed the status label for two lines; the footer shows one.
  setFrame(this->frame());
  applyState(RefreshViewStateNormal, RefreshViewState(0));
}

DRRefreshFooterView::~DRRefreshFooterView() = default;

std::shared_ptr<DRRefreshFooterView> DRRefreshFooterView::footer() { return std::make_shared<DRRefreshFooterView>(); }

void DRRefreshFooterView::setFrame(CGRect frame) {
  DRRefreshBaseView::setFrame(frame);
  // The base always makes the view 64 high; centre on what it became.
  const CGSize size = this->frame().size;
  if (auto status = statusLabel(); status && status->center().y != size.height / 2)
    status->setCenter(CGPointMake(size.width / 2, size.height / 2));
}

void DRRefreshFooterView::setScrollView(const std::shared_ptr<UIScrollView>& scrollView) {
  if (auto old = this->scrollView()) old->removeObserver(this, kContentSize);
  if (scrollView) scrollView->addObserver(shared_from_this(), kContentSize, NSKeyValueObservingOptionNew);
  DRRefreshBaseView::setScrollView(scrollView);
  adjustFrame();
}

void DRRefreshFooterView::free() {
  DRRefreshBaseView::free();
  if (auto scroll = scrollView()) scroll->removeObserver(this, kContentSize);
}

void DRRefreshFooterView::observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                                                 const std::shared_ptr<NSDictionary>& change, void* context) {
  DRRefreshBaseView::observeValueForKeyPath(keyPath, object, change, context);
  if (keyPath == kContentSize && isTakingPart()) adjustFrame();
}

void DRRefreshFooterView::adjustFrame() {
  auto scroll = scrollView();
  if (!scroll) return;
  const CGRect scrollFrame = scroll->frame();
  const double contentHeight = scroll->contentSize().height;
  const double visible = scrollFrame.size.height - scrollViewInitInset_.top - scrollViewInitInset_.bottom;
  setFrame(CGRectMake(0, contentHeight > visible ? contentHeight : visible, scrollFrame.size.width, kViewHeight));
}

double DRRefreshFooterView::contentBreakView() const {
  auto scroll = scrollView();
  if (!scroll) return 0;
  const double visible = scroll->frame().size.height - scrollViewInitInset_.bottom - scrollViewInitInset_.top;
  return scroll->contentSize().height - visible;
}

double DRRefreshFooterView::validY() const {
  const double reach = contentBreakView();
  return (reach > 0 ? reach : 0) - scrollViewInitInset_.top;
}

void DRRefreshFooterView::endRefreshingWithoutIdle() {
  withoutIdle_ = true;
  auto self = this->self<DRRefreshFooterView>();
  scheduleEndOfRefreshing([self] { self->withoutIdle_ = false; });
}

void DRRefreshFooterView::setState(RefreshViewState state) {
  if (state == state_) return;
  const RefreshViewState previous = state_;
  DRRefreshBaseView::setState(state);
  applyState(state, previous);
}

void DRRefreshFooterView::applyState(RefreshViewState state, RefreshViewState previous) {
  auto status = statusLabel();
  auto arrow = arrowImage();
  auto scroll = scrollView();
  const UIEdgeInsets initial = scrollViewInitInset_;
  switch (state) {
    case RefreshViewStateRefreshing: {
      if (status) status->setText("正在帮你加载数据...");
      if (arrow) arrow->setTransform(CGAffineTransformMakeRotation(M_PI));
      const double reach = contentBreakView();
      UIView::animateWithDuration(kStateAnimationDuration, [scroll, initial, reach] {
        if (!scroll) return;
        UIEdgeInsets inset = scroll->contentInset();
        inset.bottom = kViewHeight + initial.bottom;
        // Content shorter than the visible area: also cover the empty space.
        if (reach < 0) inset.bottom -= reach;
        scroll->setContentInset(inset);
      });
      break;
    }
    case RefreshViewStatePulling:
      if (status) status->setText("松开立即加载更多数据");
      UIView::animateWithDuration(kStateAnimationDuration, [arrow, scroll, initial] {
        if (arrow) arrow->setTransform(CGAffineTransformIdentity);
        if (!scroll) return;
        UIEdgeInsets inset = scroll->contentInset();
        inset.bottom = initial.bottom;
        scroll->setContentInset(inset);
      });
      break;
    case RefreshViewStateNormal: {
      if (status) status->setText("上拉可以加载更多数据");
      // Rows loaded by the refresh come into sight below a scroll position
      // that stays where it was. A position the content no longer reaches
      // once the band has gone (the load brought fewer rows than the band's
      // height) is not kept: the content slides back into range.
      const bool keepOffset = previous == RefreshViewStateRefreshing && contentBreakView() > 0 && !withoutIdle_ &&
                              scroll && offsetStaysInRangeWithoutBand(*scroll, initial.bottom);
      const CGPoint offset = scroll ? scroll->contentOffset() : CGPointZero;
      UIView::animateWithDuration(keepOffset ? 0 : kStateAnimationDuration, [arrow, scroll, initial] {
        if (arrow) arrow->setTransform(CGAffineTransformMakeRotation(M_PI));
        if (!scroll) return;
        UIEdgeInsets inset = scroll->contentInset();
        inset.bottom = initial.bottom;
        scroll->setContentInset(inset);
      });
      if (keepOffset) scroll->setContentOffset(offset);
      break;
    }
    default:
      break;
  }
}
