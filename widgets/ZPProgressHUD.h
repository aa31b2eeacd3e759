#pragma once
// A heads-up progress overlay laid over a host view (or a window): a dark
// rounded box in its centre holding an indicator and up to two texts. It
// fades or zooms in and out, can wait a grace time before it appears, stays
// at least a minimum time once shown, and can run a task on a thread of its
// own and hide itself when the task ends.
//
// The HUD does not add itself to the host: the caller adds it as a subview.
// Views, timers and callbacks belong to the main thread; the mode, texts and
// progress may be set from any thread (the work is then queued to the main
// run loop).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIView.h"

class ZPProgressHUD;
class UILabel;
class UIWindow;

// Told when a HUD has been hidden. Both operations are optional: the HUD
// sends `hudWasHidden(hud)` and, only when that one is not implemented
// (it answers false), the argument-less `hudWasHidden()`.
class ZPProgressHUDDelegate {
 public:
  virtual ~ZPProgressHUDDelegate() = default;
  // Answers whether it is implemented.
  virtual bool hudWasHidden(ZPProgressHUD* hud) { return false; }
  virtual void hudWasHidden() {}
};

enum ZPProgressHUDMode : std::int32_t {
  ZPProgressHUDModeIndeterminate = 0,  // spinner
  ZPProgressHUDModeDeterminate = 1,    // round progress pie
  ZPProgressHUDModeCustomView = 2,     // `customView` (the spinner when none)
};

enum ZPProgressHUDAnimation : std::int32_t {
  ZPProgressHUDAnimationFade = 0,
  ZPProgressHUDAnimationZoom = 1,
};

extern const char* const ZPProgressHUDViewIsNillException;

class ZPProgressHUD : public UIView {
 public:
  // A hidden HUD with the defaults, covering the frame.
  explicit ZPProgressHUD(CGRect frame);
  ~ZPProgressHUD() override;
  NS_DECLARE_CLASS(ZPProgressHUD)

  // A HUD covering the view's bounds, following the device's orientation;
  // raises ZPProgressHUDViewIsNillException for no view.
  static std::shared_ptr<ZPProgressHUD> initWithView(const UIViewPtr& view);
  static std::shared_ptr<ZPProgressHUD> initWithWindow(const std::shared_ptr<UIWindow>& window);
  // A new HUD added to the view and shown; the view owns it.
  static ZPProgressHUD* showHUDAddedTo(const UIViewPtr& view, bool animated);
  // Hides and removes the last HUD among the view's subviews; NO when none.
  static bool hideHUDForView(UIView* view, bool animated);

  void show(bool animated);
  void hide(bool animated);
  void hideAfterDelay(bool animated, double delay);
  // Runs `method(object)` on a new thread (target and object are held until
  // it ends), shows the HUD and hides it when the task is over; with several
  // tasks, when the last of them is over.
  void showWhileExecuting(std::function<void(const id& object)> method, const id& target, const id& object,
                          bool animated);

  // --- settings ---
  ZPProgressHUDMode mode() const { return mode_.load(); }
  void setMode(ZPProgressHUDMode mode);
  ZPProgressHUDAnimation animationType() const { return animationType_; }
  void setAnimationType(ZPProgressHUDAnimation type) { animationType_ = type; }
  std::shared_ptr<NSString> labelText() const;
  void setLabelText(const std::shared_ptr<NSString>& text);
  std::shared_ptr<NSString> detailsLabelText() const;
  void setDetailsLabelText(const std::shared_ptr<NSString>& text);
  float progress() const { return progress_.load(); }
  void setProgress(float progress);
  UIViewPtr customView() const;
  void setCustomView(const UIViewPtr& view);
  UIViewPtr indicator() const;
  UIFontPtr labelFont() const;
  void setLabelFont(const UIFontPtr& font);
  UIFontPtr detailsLabelFont() const;
  void setDetailsLabelFont(const UIFontPtr& font);

  ZPProgressHUDDelegate* delegate() const { return delegate_; }
  void setDelegate(ZPProgressHUDDelegate* delegate) { delegate_ = delegate; }
  float opacity() const { return opacity_; }
  void setOpacity(float opacity) { opacity_ = opacity; }
  float xOffset() const { return xOffset_; }
  void setXOffset(float offset) { xOffset_ = offset; }
  float yOffset() const { return yOffset_; }
  void setYOffset(float offset) { yOffset_ = offset; }
  float margin() const { return margin_; }
  void setMargin(float margin) { margin_ = margin; }
  CGSize minSize() const;
  void setMinSize(CGSize size);
  bool isSquare() const { return square_; }
  void setSquare(bool square) { square_ = square; }
  bool dimBackground() const { return dimBackground_; }
  void setDimBackground(bool dim) { dimBackground_ = dim; }
  bool taskInProgress() const { return taskInProgress_; }
  void setTaskInProgress(bool inProgress) { taskInProgress_ = inProgress; }
  float graceTime() const { return graceTime_; }
  void setGraceTime(float seconds) { graceTime_ = seconds; }
  float minShowTime() const { return minShowTime_; }
  void setMinShowTime(float seconds) { minShowTime_ = seconds; }
  bool removeFromSuperViewOnHide() const { return removeFromSuperViewOnHide_; }
  void setRemoveFromSuperViewOnHide(bool remove) { removeFromSuperViewOnHide_ = remove; }
  float width() const { return width_; }
  float height() const { return height_; }
  std::shared_ptr<NSTimer> graceTimer() const;
  std::shared_ptr<NSTimer> minShowTimer() const;
  std::shared_ptr<NSDate> showStarted() const;
  CGAffineTransform rotationTransform() const { return rotationTransform_; }

  // --- view ---
  void layoutSubviews() override;
  void drawRect(CGRect rect) override;
  void removeFromSuperview() override;

 private:
  void updateIndicators();
  void updateLabelText(const std::shared_ptr<NSString>& text);
  void updateDetailsLabelText(const std::shared_ptr<NSString>& text);
  void updateProgress();
  // Runs the step now on the main thread, else queues it there.
  void onMainThread(std::function<void()> step);
  void handleGraceTimer(NSTimer* timer);
  void handleMinShowTimer(NSTimer* timer);
  void showUsingAnimation(bool animated);
  void hideUsingAnimation(bool animated);
  // The HUD is being shown again: an animated hide under way, or one waiting
  // for the minimum show time, no longer hides it.
  void cancelHideInFlight();
  void done();
  // What one showWhileExecuting call runs; its thread holds it until the
  // task has ended.
  struct ExecutionTask {
    std::function<void(const id&)> method;
    id target;
    id object;
  };
  static void launchExecution(std::shared_ptr<ZPProgressHUD> hud, ExecutionTask task);
  void cleanUp();
  void deviceOrientationDidChange(const NSNotificationPtr& notification);
  void setTransformForCurrentOrientation(bool animated);
  void stopObservingOrientation();

  std::atomic<ZPProgressHUDMode> mode_ = ZPProgressHUDModeIndeterminate;
  ZPProgressHUDAnimation animationType_ = ZPProgressHUDAnimationFade;
  bool useAnimation_ = false;
  float yOffset_ = 0;
  float xOffset_ = 0;
  float width_ = 0;
  float height_ = 0;
  CGSize minSize_;
  bool square_ = false;
  float margin_ = 20;
  bool dimBackground_ = false;
  bool taskInProgress_ = false;
  // showWhileExecuting tasks whose end the main thread has not yet seen.
  int tasksRunning_ = 0;
  float graceTime_ = 0;
  float minShowTime_ = 0;
  std::shared_ptr<NSTimer> graceTimer_;
  std::shared_ptr<NSTimer> minShowTimer_;
  std::shared_ptr<NSDate> showStarted_;
  UIViewPtr indicator_;
  std::shared_ptr<UILabel> label_;
  std::shared_ptr<UILabel> detailsLabel_;
  std::atomic<float> progress_ = 0;
  ZPProgressHUDDelegate* delegate_ = nullptr;
  std::shared_ptr<NSString> labelText_;
  std::shared_ptr<NSString> detailsLabelText_;
  float opacity_ = 0.8f;
  UIFontPtr labelFont_;
  UIFontPtr detailsLabelFont_;
  bool removeFromSuperViewOnHide_ = false;
  UIViewPtr customView_;
  CGAffineTransform rotationTransform_ = CGAffineTransformIdentity;
  bool observingOrientation_ = false;
  // Counts the times the HUD began to show; an animated hide that a show
  // overtook does not end in `done`.
  std::uint64_t showsBegun_ = 0;
  // Guards the atomic properties: fonts, indicator, timers, start date,
  // custom view and minimum size.
  mutable std::mutex propertyLock_;
};
