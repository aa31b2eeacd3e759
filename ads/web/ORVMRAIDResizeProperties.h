#pragma once
// What an MRAID creative asks of a resize: the size it wants, its offset
// from where it stands, where its own close control goes and whether it may
// reach off the screen. Made from the creative's property dictionary, which
// must name all six properties; values may be numbers or numeric text.

#include <memory>

#include "platform/foundation/NSDictionary.h"
#include "platform/graphics/CGGeometry.h"

enum ORVMRAIDCustomClosePosition : long {
  ORVMRAIDCustomClosePositionTopRight = 0,
  ORVMRAIDCustomClosePositionTopCenter = 1,
  ORVMRAIDCustomClosePositionTopLeft = 2,
  ORVMRAIDCustomClosePositionCenter = 3,
  ORVMRAIDCustomClosePositionBottomRight = 4,
  ORVMRAIDCustomClosePositionBottomCenter = 5,
  ORVMRAIDCustomClosePositionBottomLeft = 6,
};

class ORVMRAIDResizeProperties : public NSObject {
 public:
  // Nothing when the dictionary lacks "width", "height", "offsetX",
  // "offsetY", "customClosePosition" or "allowOffscreen". A position name
  // outside the table ("top-right" ... "bottom-left", exactly) is top right.
  static std::shared_ptr<ORVMRAIDResizeProperties> MRAIDResizePropertiesWithDictionary(
      const std::shared_ptr<NSDictionary>& dictionary);
  NS_DECLARE_CLASS(ORVMRAIDResizeProperties)

  CGSize size() const { return size_; }
  void setSize(CGSize size) { size_ = size; }
  CGVector offset() const { return offset_; }
  void setOffset(CGVector offset) { offset_ = offset; }
  long customClosePosition() const { return customClosePosition_; }
  void setCustomClosePosition(long position) { customClosePosition_ = position; }
  bool allowOffscreen() const { return allowOffscreen_; }
  void setAllowOffscreen(bool allow) { allowOffscreen_ = allow; }

 private:
  CGSize size_{};
  CGVector offset_{};
  long customClosePosition_ = ORVMRAIDCustomClosePositionTopRight;
  bool allowOffscreen_ = false;
};
