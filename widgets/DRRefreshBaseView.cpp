/*
 * Drives a refresh view's states from the scroll view's content offset. Attaching registers the
 * view as observer; offset changes then move it from normal to pulling past the threshold, and to
 * refreshing on release. State changes go through setState, which updates the arrow and spinner
 * and calls the owner's callbacks, except that beginning without a window just marks the state for
 * the first layout pass. Ending is queued on the main queue. The subviews and the scroll view are
 * held weakly, so code locks them before use.
 */
#include "widgets/DRRefreshBaseView.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"

namespace {
const char* const kContentOffset = "contentOffset";
constexpr CGFloat kArrowCentreY = 32;

std::shared_ptr<UIImage> arrowImageFromBundle() {
  return UIImage::imageNamed(stringByAppendingPathComponent("DRRefresh.bundle", "arrow.png"));
}
}  // namespace

DRRefreshBaseView::DRRefreshBaseView(CGRect frame) : UIView(frame) {
  // The base constructor cannot reach this class's setFrame, so the height is forced here.
  setFrame(frame);
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  setBackgroundColor(UIColor::clearColor());

  auto timeLabel = labelWithFontSize(12);
  addSubview(timeLabel);
  lastUpdateTimeLabel_ = timeLabel;
  auto status = labelWithFontSize(13);
  addSubview(status);
  statusLabel_ = status;

  auto arrow = std::make_shared<UIImageView>(arrowImageFromBundle());
  arrow->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
  addSubview(arrow);
  arrowImage_ = arrow;

  auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleGray);
  spinner->setBounds(arrow->bounds());
  spinner->setAutoresizingMask(arrow->autoresizingMask());
  addSubview(spinner);
  activityView_ = spinner;

  // The setFrame call above returned from layout early, as no arrow existed yet. A zero width
  // still lays out nothing and leaves it to a later setFrame.
  layoutContentOnce(frame.size.width);
  // The subclasses add their own work for the normal state in their constructors.
  DRRefreshBaseView::setState(RefreshViewStateNormal);
}

DRRefreshBaseView::~DRRefreshBaseView() = default;

std::shared_ptr<DRRefreshBaseView> DRRefreshBaseView::initWithScrollView(
    const std::shared_ptr<UIScrollView>& scrollView) {
  auto view = std::make_shared<DRRefreshBaseView>();
  view->setScrollView(scrollView);
  return view;
}

std::shared_ptr<UILabel> DRRefreshBaseView::labelWithFontSize(double size) {
  auto label = std::make_shared<UILabel>();
  label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  label->setFont(UIFont::boldSystemFontOfSize(size));
  label->setTextColor(UIColor::colorWithRed(150 / 255.0, 150 / 255.0, 150 / 255.0, 1));
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextAlignment(NSTextAlignmentCenter);
  return label;
}

// --- geometry ---

void DRRefreshBaseView::setFrame(CGRect frame) {
  frame.size.height = kViewHeight;
  UIView::setFrame(frame);
  layoutContentOnce(frame.size.width);
}

void DRRefreshBaseView::setBounds(CGRect bounds) {
  bounds.size.height = kViewHeight;
  UIView::setBounds(bounds);
}

// Later width changes are followed by the autoresizing masks alone.
void DRRefreshBaseView::layoutContentOnce(CGFloat width) {
  auto arrow = arrowImage();
  // The arrow's y doubles as the done mark. A width of 320 puts the arrow's centre at x = 160 -
  // 100 = 60.
  if (width == 0 || !arrow || arrow->center().y == kArrowCentreY) return;
  if (auto status = statusLabel()) status->setFrame(CGRectMake(0, 5, width, 20));
  if (auto time = lastUpdateTimeLabel()) time->setFrame(CGRectMake(0, 30, width, 20));
  arrow->setCenter(CGPointMake(width / 2 - 100, kArrowCentreY));
  if (auto spinner = activityView()) spinner->setCenter(arrow->center());
}

// --- attaching ---

void DRRefreshBaseView::setScrollView(const std::shared_ptr<UIScrollView>& scrollView) {
  if (auto old = scrollView_.lock()) old->removeObserver(this, kContentOffset);
  // shared_from_this needs a shared_ptr to own the view already, so this cannot be called from a
  // constructor.
  if (scrollView) scrollView->addObserver(shared_from_this(), kContentOffset, NSKeyValueObservingOptionNew);
  scrollView_ = scrollView;
  if (scrollView) scrollView->addSubview(self<UIView>());
}

void DRRefreshBaseView::free() {
  if (auto scroll = scrollView_.lock()) scroll->removeObserver(this, kContentOffset);
}

void DRRefreshBaseView::removeFromSuperview() {
  // Comes before the reset, because free finds the scroll view through scrollView_.
  free();
  scrollView_.reset();
  UIView::removeFromSuperview();
}

void DRRefreshBaseView::layoutSubviews() {
  UIView::layoutSubviews();
  if (hasInitInset_) return;
  if (auto scroll = scrollView_.lock()) scrollViewInitInset_ = scroll->contentInset();
  // Ignored by this class; the virtual call gives a subclass's override a first content-size
  // notice.
  observeValueForKeyPath("contentSize", nullptr, nullptr, nullptr);
  hasInitInset_ = true;
  if (state_ == RefreshViewStateWillRefresh) setState(RefreshViewStateRefreshing);
}

// --- dragging ---

bool DRRefreshBaseView::isTakingPart() const { return isUserInteractionEnabled() && alpha() > 0.01 && !isHidden(); }

void DRRefreshBaseView::observeValueForKeyPath(const std::string& keyPath, NSObject*,
                                               const std::shared_ptr<NSDictionary>&, void*) {
  if (keyPath != kContentOffset) return;
  if (!isTakingPart() || state_ == RefreshViewStateRefreshing) return;
  auto scroll = scrollView_.lock();
  if (!scroll) return;

  // With viewType -1 and validY 0, an offset of -70 gives a distance of 70, beyond 0 + 64, so a
  // drag turns normal into pulling; back at 64 it returns to normal.
  const double distance = scroll->contentOffset().y * viewType();
  const double threshold = validY();
  if (distance <= threshold) return;

  // 0 is no state and stands for no change.
  RefreshViewState next = RefreshViewState(0);
  if (scroll->isDragging()) {
    if (state_ == RefreshViewStatePulling && distance <= threshold + kViewHeight) {
      next = RefreshViewStateNormal;
    } else if (state_ == RefreshViewStateNormal && distance > threshold + kViewHeight) {
      next = RefreshViewStatePulling;
    }
  } else if (state_ == RefreshViewStatePulling) {
    next = RefreshViewStateRefreshing;
  }
  if (next == 0) return;

  // The callbacks may release the last outside reference to the view.
  auto keepAlive = self<DRRefreshBaseView>();
  setState(next);
  if (auto listener = delegate()) listener->refreshViewStateChange(this, next);
  if (refreshStateChangeBlock_) refreshStateChangeBlock_(this, next);
}

// --- states ---

void DRRefreshBaseView::setState(RefreshViewState state) {
  // Insets are recorded outside refreshing, so on the way back to normal the value from before the
  // refresh survives.
  if (state_ != RefreshViewStateRefreshing) {
    if (auto scroll = scrollView_.lock()) scrollViewInitInset_ = scroll->contentInset();
  }
  if (state == state_) return;
  auto arrow = arrowImage();
  auto spinner = activityView();
  if (state == RefreshViewStateRefreshing) {
    if (spinner) spinner->startAnimating();
    if (arrow) {
      arrow->setHidden(true);
      arrow->setTransform(CGAffineTransformIdentity);
    }
    if (auto listener = delegate()) listener->refreshViewBeginRefreshing(this);
    if (beginRefreshingBlock_) beginRefreshingBlock_(this);
  } else if (state == RefreshViewStateNormal) {
    if (arrow) arrow->setHidden(false);
    if (spinner) spinner->stopAnimating();
    if (state_ == RefreshViewStateRefreshing) {
      if (auto listener = delegate()) listener->refreshViewEndRefreshing(this);
      if (endStateChangeBlock_) endStateChangeBlock_(this);
    }
  }
  // Assigned last: the branch above needs the old state to tell the end of a refresh, and
  // callbacks still see the old state.
  state_ = state;
}

void DRRefreshBaseView::beginRefreshing() {
  if (window()) {
    setState(RefreshViewStateRefreshing);
  } else {
    // Bypasses setState, so no callback runs until layoutSubviews starts the refresh.
    state_ = RefreshViewStateWillRefresh;
  }
}

void DRRefreshBaseView::scheduleEndOfRefreshing(std::function<void()> then) {
  // The captured pointer keeps the view alive until the queued block has run. Because the end is
  // queued, endRefreshing called inside a begin callback takes effect after setState has stored
  // the refreshing state.
  auto self = this->self<DRRefreshBaseView>();
  auto end = [self, then = std::move(then)] {
    self->setState(RefreshViewStateNormal);
    if (then) then();
  };
  if (viewType() == 1) {
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(0.3 * NSEC_PER_SEC)),
                   dispatch_get_main_queue(), end);
  } else {
    dispatch_async(dispatch_get_main_queue(), end);
  }
}

void DRRefreshBaseView::endRefreshing() { scheduleEndOfRefreshing(nullptr); }

void DRRefreshBaseView::endRefreshingWithoutIdle() { endRefreshing(); }
