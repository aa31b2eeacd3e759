#pragma once
// One run of the full-screen swipe animation: which screen slides and from
// where to where, and the picture of the ad that moves out of its way (none
// when the ad stays put).

#include <memory>

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

class ORVAnimationContext : public NSObject {
 public:
  NS_DECLARE_CLASS(ORVAnimationContext)

  const std::shared_ptr<UIViewController>& animatedViewController() const { return animatedViewController_; }
  void setAnimatedViewController(std::shared_ptr<UIViewController> controller) {
    animatedViewController_ = std::move(controller);
  }
  const UIViewPtr& draggableViewScreenshot() const { return draggableViewScreenshot_; }
  void setDraggableViewScreenshot(UIViewPtr screenshot) { draggableViewScreenshot_ = std::move(screenshot); }
  CGRect animatedViewStartFrame() const { return animatedViewStartFrame_; }
  void setAnimatedViewStartFrame(CGRect frame) { animatedViewStartFrame_ = frame; }
  CGRect animatedViewEndFrame() const { return animatedViewEndFrame_; }
  void setAnimatedViewEndFrame(CGRect frame) { animatedViewEndFrame_ = frame; }
  CGRect draggableViewStartFrame() const { return draggableViewStartFrame_; }
  void setDraggableViewStartFrame(CGRect frame) { draggableViewStartFrame_ = frame; }
  CGRect draggableViewEndFrame() const { return draggableViewEndFrame_; }
  void setDraggableViewEndFrame(CGRect frame) { draggableViewEndFrame_ = frame; }

 private:
  std::shared_ptr<UIViewController> animatedViewController_;
  UIViewPtr draggableViewScreenshot_;
  CGRect animatedViewStartFrame_ = CGRectZero;
  CGRect animatedViewEndFrame_ = CGRectZero;
  CGRect draggableViewStartFrame_ = CGRectZero;
  CGRect draggableViewEndFrame_ = CGRectZero;
};
