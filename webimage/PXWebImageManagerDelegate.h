#pragma once
// What the image manager tells a requester. Both operations are optional:
// a receiver says through respondsToSelector which ones it implements, and
// only those are sent. Objects that adopt it derive from NSObject too.

#include <string>

#include "platform/foundation/NSError.h"
#include "platform/graphics/UIImage.h"

class PXWebImageManager;

class PXWebImageManagerDelegate {
 public:
  static constexpr const char* kDidFinishWithImage = "webImageManager:didFinishWithImage:";
  static constexpr const char* kDidFailWithError = "webImageManager:didFailWithError:";

  virtual ~PXWebImageManagerDelegate() = default;
  // The image of the URL asked for.
  virtual void webImageManagerDidFinishWithImage(PXWebImageManager* manager, UIImagePtr image) {}
  // No image: the connection's error, or nil when the bytes were no image.
  virtual void webImageManagerDidFailWithError(PXWebImageManager* manager, NSErrorPtr error) {}

  virtual bool respondsToSelector(const std::string& selector) const {
    return selector == kDidFinishWithImage || selector == kDidFailWithError;
  }
};
