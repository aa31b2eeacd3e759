// Pictures of views: the view tree drawn once into a bitmap, shown by an
// image view that no longer follows the original.
#include "platform/ui/UIGraphicsImageContext.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

UIViewPtr UIView::snapshotViewAfterScreenUpdates(bool afterUpdates) {
  if (afterUpdates) layoutIfNeeded();
  CGSize size = presentation().bounds.size;
  CGFloat scale = window() ? window()->screenScale() : 0;
  UIGraphicsBeginImageContextWithOptions(size, false, scale);
  renderInContext(UIGraphicsGetCurrentContext());
  UIImagePtr picture = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  auto snapshot = std::make_shared<UIImageView>(CGRectMake(0, 0, size.width, size.height));
  snapshot->setImage(picture);
  return snapshot;
}
