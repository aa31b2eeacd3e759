#pragma once
// The common base of the pull-down refresh header and the pull-up load-more
// footer of a scroll view. It watches the scroll view's content offset while
// the user drags, moves between the states normal, pulling and refreshing at
// fixed distances, and tells its owner through blocks and an optional
// delegate. The subclasses place themselves, set the texts, turn the arrow
// and change the scroll view's content inset.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/graphics/UIGeometry.h"
#include "platform/ui/UIView.h"

class UIScrollView;
class UILabel;
class UIImageView;
class UIActivityIndicatorView;
class DRRefreshBaseView;

enum RefreshViewState : std::int32_t {
  RefreshViewStatePulling = 1,      // releasing now starts a refresh
  RefreshViewStateNormal = 2,       // idle
  RefreshViewStateRefreshing = 3,   // drags are ignored
  RefreshViewStateWillRefresh = 4,  // begun before the view had a window
};

using RefreshViewBlock = std::function<void(DRRefreshBaseView* refreshView)>;
using RefreshViewStateChangeBlock = std::function<void(DRRefreshBaseView* refreshView, RefreshViewState state)>;

// Every operation is optional; the defaults do nothing.
class DRRefreshBaseViewDelegate {
 public:
  virtual ~DRRefreshBaseViewDelegate() = default;
  virtual void refreshViewBeginRefreshing(DRRefreshBaseView* refreshView) {}
  virtual void refreshViewEndRefreshing(DRRefreshBaseView* refreshView) {}
  virtual void refreshViewStateChange(DRRefreshBaseView* refreshView, RefreshViewState state) {}
};

class DRRefreshBaseView : public UIView {
 public:
  // The height is always 64 points.
  static constexpr CGFloat kViewHeight = 64;

  explicit DRRefreshBaseView(CGRect frame = CGRectZero);
  ~DRRefreshBaseView() override;
  NS_DECLARE_CLASS(DRRefreshBaseView)

  static std::shared_ptr<DRRefreshBaseView> initWithScrollView(const std::shared_ptr<UIScrollView>& scrollView);

  // Observes the scroll view's content offset and joins its subviews.
  virtual void setScrollView(const std::shared_ptr<UIScrollView>& scrollView);
  std::shared_ptr<UIScrollView> scrollView() const { return scrollView_.lock(); }

  std::shared_ptr<UILabel> lastUpdateTimeLabel() const { return lastUpdateTimeLabel_.lock(); }
  std::shared_ptr<UILabel> statusLabel() const { return statusLabel_.lock(); }
  std::shared_ptr<UIImageView> arrowImage() const { return arrowImage_.lock(); }
  std::shared_ptr<UIActivityIndicatorView> activityView() const { return activityView_.lock(); }

  void setBeginRefreshingBlock(RefreshViewBlock block) { beginRefreshingBlock_ = std::move(block); }
  const RefreshViewBlock& beginRefreshingBlock() const { return beginRefreshingBlock_; }
  void setRefreshStateChangeBlock(RefreshViewStateChangeBlock block) { refreshStateChangeBlock_ = std::move(block); }
  const RefreshViewStateChangeBlock& refreshStateChangeBlock() const { return refreshStateChangeBlock_; }
  void setEndStateChangeBlock(RefreshViewBlock block) { endStateChangeBlock_ = std::move(block); }
  const RefreshViewBlock& endStateChangeBlock() const { return endStateChangeBlock_; }
  std::shared_ptr<DRRefreshBaseViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<DRRefreshBaseViewDelegate>& delegate) { delegate_ = delegate; }

  RefreshViewState state() const { return state_; }
  bool isRefreshing() const { return state_ == RefreshViewStateRefreshing; }
  void beginRefreshing();
  // Back to normal on the main queue: at once for a header, 0.3 s later for a footer.
  void endRefreshing();
  virtual void endRefreshingWithoutIdle();
  // Stops observing the scroll view.
  virtual void free();
  void removeFromSuperview() override;

  static std::shared_ptr<UILabel> labelWithFontSize(double size);

  void setFrame(CGRect frame) override;
  void setBounds(CGRect bounds) override;
  void layoutSubviews() override;
  void observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                              const std::shared_ptr<NSDictionary>& change, void* context) override;

  // For subclasses: they check that the state really changes and call this
  // before their own work.
  virtual void setState(RefreshViewState state);
  // The pull distance at which the view starts to come into sight.
  virtual double validY() const { return 0; }
  // The sign that turns the vertical content offset into the pull distance.
  virtual std::int32_t viewType() const { return -1; }

 protected:
  // Seconds the scroll view takes to move to or from the refreshing inset.
  static constexpr double kStateAnimationDuration = 0.25;
  // Whether drags and content changes concern the view now.
  bool isTakingPart() const;
  // Runs `then` after the state went back to normal on the main queue.
  void scheduleEndOfRefreshing(std::function<void()> then);

  UIEdgeInsets scrollViewInitInset_;
  std::weak_ptr<UIScrollView> scrollView_;
  std::weak_ptr<UILabel> lastUpdateTimeLabel_;
  std::weak_ptr<UILabel> statusLabel_;
  std::weak_ptr<UIImageView> arrowImage_;
  std::weak_ptr<UIActivityIndicatorView> activityView_;
  RefreshViewState state_ = RefreshViewState(0);
  bool hasInitInset_ = false;

 private:
  void layoutContentOnce(CGFloat width);

  RefreshViewBlock beginRefreshingBlock_;
  RefreshViewStateChangeBlock refreshStateChangeBlock_;
  RefreshViewBlock endStateChangeBlock_;
  std::weak_ptr<DRRefreshBaseViewDelegate> delegate_;
};
