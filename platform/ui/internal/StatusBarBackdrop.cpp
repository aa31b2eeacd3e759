/*
 * Paints a strip in a navigation bar's colour and resizes it whenever the status bar's frame
 * changes. behindBar() ties the strip to the bar and to the notification, holding the bar only
 * weakly; followStatusBar() sets the frame, and the destructor ends the observation.
 */
#include "platform/ui/internal/StatusBarBackdrop.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGContext.h"
#include "platform/ui/UIApplication.h"

std::shared_ptr<StatusBarBackdrop> StatusBarBackdrop::behindBar(const std::shared_ptr<UINavigationBar>& bar) {
  auto backdrop = std::make_shared<StatusBarBackdrop>();
  backdrop->bar_ = bar;
  backdrop->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  // The notification centre keeps the block, so a strong pointer in it would keep the strip alive
  // and its destructor, which removes the observer, would not run.
  std::weak_ptr<StatusBarBackdrop> weak = backdrop;
  backdrop->statusBarObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
      UIApplicationDidChangeStatusBarFrameNotification, nullptr, [weak](const NSNotificationPtr&) {
        if (auto backdrop = weak.lock()) backdrop->followStatusBar();
      });
  return backdrop;
}

StatusBarBackdrop::~StatusBarBackdrop() {
  if (statusBarObserver_) NSNotificationCenter::defaultCenter()->removeObserver(statusBarObserver_);
}

void StatusBarBackdrop::followStatusBar() {
  const CGRect statusBar = UIApplication::sharedApplication()->statusBarFrame();
  // Before the strip is in a superview, the status bar's own width stands in.
  const CGFloat width = superview() ? superview()->bounds().size.width : statusBar.size.width;
  setFrame(CGRectMake(0, 0, width, statusBar.size.height));
}

void StatusBarBackdrop::drawRect(CGRect rect) {
  auto bar = bar_.lock();
  CGContextRef context = UIGraphicsGetCurrentContext();
  if (!bar || !bar->backgroundColor() || !context) return;
  CGContextSetFillColorWithColor(context, bar->backgroundColor()->CGColor());
  CGContextFillRect(context, rect);
}
