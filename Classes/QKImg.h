#pragma once
// Pictures resized for the screens. Class operations only; sizes in points.

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIImage.h"

class QKImg : public NSObject {
 public:
  NS_DECLARE_CLASS(QKImg)

  // The picture stretched to exactly that size, at scale 1. Nothing for a
  // missing picture, or for a size with a side that is not a positive number
  // or with more pixels than a picture may have.
  static UIImagePtr scale(const UIImagePtr& image, CGSize size);
  // A picture wider than the size's width, narrowed to that width with its
  // proportions kept; any other picture as it is.
  static UIImagePtr scaleZoom(const UIImagePtr& image, CGSize size);
};
