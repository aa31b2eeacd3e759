#pragma once
// Moves the cost of decoding an image off the main thread: each image is
// redrawn into a bitmap of its own on a background operation queue (several
// at once), and the copy is handed to the delegate on the main thread, in the
// order the decodes finish. Every decodeImage call is answered exactly once.

#include <memory>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/graphics/UIImage.h"
#include "webimage/PXWebImageDecoderDelegate.h"

class PXWebImageDecoder : public NSObject {
 public:
  PXWebImageDecoder();
  NS_DECLARE_CLASS(PXWebImageDecoder)

  // Made on first use and never released.
  static std::shared_ptr<PXWebImageDecoder> sharedImageDecoder();

  // Returns at once. The delegate is held until it has been answered. A nil
  // image is answered with nil, so a waiting caller is never left waiting.
  void decodeImage(UIImagePtr image, std::shared_ptr<PXWebImageDecoderDelegate> delegate,
                   std::shared_ptr<NSDictionary> userInfo);

 private:
  // What one decode carries from the caller to its answer.
  struct DecodeInfo {
    UIImagePtr image;
    std::shared_ptr<PXWebImageDecoderDelegate> delegate;
    std::shared_ptr<NSDictionary> userInfo;
  };
  // Takes the info over: its delegate and user info may be the last
  // references to views, which must go on the main thread, never here.
  void decodeImageWithInfo(std::shared_ptr<const DecodeInfo> decodeInfo);
  void notifyDelegateOnMainThreadWithInfo(const UIImagePtr& decompressedImage, const DecodeInfo& decodeInfo);

  const std::shared_ptr<NSOperationQueue> imageDecodingQueue_;
};
