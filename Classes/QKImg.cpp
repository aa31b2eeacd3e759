/*
 * Redraws pictures at a new size in an image context; scaleZoom works out a proportional height
 * and leaves the size check and the drawing to scale.
 */
#include "Classes/QKImg.h"

#include <cmath>

#include "platform/ui/UIGraphicsImageContext.h"

namespace {
bool isDrawableSize(CGSize size) {
  // The comparison is negated as a whole so that NaN, which fails every comparison, is refused
  // too.
  if (!(size.width > 0 && size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height)) return false;
  // Sides are rounded up to whole pixels: 10.2 x 10 counts as 11 * 10 = 110.
  return std::ceil(size.width) * std::ceil(size.height) <= static_cast<double>(UIImageMaximumPixelCount);
}
}  // namespace

UIImagePtr QKImg::scale(const UIImagePtr& image, CGSize size) {
  if (!image || !isDrawableSize(size)) return nullptr;
  UIGraphicsBeginImageContextWithOptions(size, false, 1);
  image->drawInRect(CGRectMake(0, 0, size.width, size.height));
  UIImagePtr scaled = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return scaled;
}

UIImagePtr QKImg::scaleZoom(const UIImagePtr& image, CGSize size) {
  if (!image) return nullptr;
  const float width = static_cast<float>(size.width);
  const float imageWidth = static_cast<float>(image->size().width);
  if (imageWidth <= width) return image;
  // An 800 x 600 picture in a width of 320 gets 320 * 600 / 800 = 240; the height in `size` plays
  // no part.
  const float height = width * static_cast<float>(image->size().height) / imageWidth;
  return scale(image, CGSizeMake(width, height));
}
