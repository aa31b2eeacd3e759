#pragma once
// The receiver of a decoder's answer. Its one operation is required: the
// decoder sends it without asking respondsToSelector.

#include <memory>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/graphics/UIImage.h"

class PXWebImageDecoder;

class PXWebImageDecoderDelegate {
 public:
  static constexpr const char* kImageDecoderDidFinishDecodingImage = "imageDecoder:didFinishDecodingImage:userInfo:";

  virtual ~PXWebImageDecoderDelegate() = default;

  // On the main thread: the decoded copy, or the image as it was given when
  // it could not be decoded; userInfo is the caller's own object (or nil).
  virtual void imageDecoderDidFinishDecodingImage(PXWebImageDecoder* decoder, UIImagePtr image,
                                                  std::shared_ptr<NSDictionary> userInfo) {}

  virtual bool respondsToSelector(const std::string& name) const {
    return name == kImageDecoderDidFinishDecodingImage;
  }
};
