#pragma once
// What a downloader tells the one that started it. Every operation is
// optional: a receiver says through respondsToSelector which ones it
// implements, and only those are sent.

#include <string>

#include "platform/foundation/NSError.h"
#include "platform/graphics/UIImage.h"

class PXWebImageDownloader;

class PXWebImageDownloaderDelegate {
 public:
  static constexpr const char* kDidFinish = "imageDownloaderDidFinish:";
  static constexpr const char* kDidFinishWithImage = "imageDownloader:didFinishWithImage:";
  static constexpr const char* kDidFailWithError = "imageDownloader:didFailWithError:";

  virtual ~PXWebImageDownloaderDelegate() = default;
  // The transfer completed.
  virtual void imageDownloaderDidFinish(PXWebImageDownloader* downloader) {}
  // The image decoded from every received byte, or nil when they are no image.
  virtual void imageDownloaderDidFinishWithImage(PXWebImageDownloader* downloader, UIImagePtr image) {}
  // The transfer failed; the error is the connection's.
  virtual void imageDownloaderDidFailWithError(PXWebImageDownloader* downloader, NSErrorPtr error) {}

  virtual bool respondsToSelector(const std::string& selector) const {
    return selector == kDidFinish || selector == kDidFinishWithImage || selector == kDidFailWithError;
  }
};
