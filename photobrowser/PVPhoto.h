#pragma once
// A photo from one of three sources: an image already in memory (kept for
// the photo's life), an image file on disk (read on a background thread of
// its own) or an image URL (looked up in the image caches and downloaded
// through the shared image manager). Every picture that was loaded is
// decoded in the background by the shared image decoder before the photo
// announces it.
//
// Main thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "photobrowser/PVPhotoProtocol.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSURL.h"
#include "webimage/PXWebImageDecoderDelegate.h"
#include "webimage/PXWebImageManagerDelegate.h"

class PVPhoto : public NSObject,
                public PVPhotoProtocol,
                public PXWebImageManagerDelegate,
                public PXWebImageDecoderDelegate {
 public:
  static std::shared_ptr<PVPhoto> photoWithImage(const UIImagePtr& image);
  static std::shared_ptr<PVPhoto> photoWithFilePath(const std::string& path);
  static std::shared_ptr<PVPhoto> photoWithURL(const NSURLPtr& url);

  PVPhoto() = default;
  ~PVPhoto() override;
  NS_DECLARE_CLASS(PVPhoto)

  UIImagePtr underlyingImage() const override;
  void setUnderlyingImage(const UIImagePtr& image);
  std::optional<std::string> caption() const override { return caption_; }
  void setCaption(std::optional<std::string> caption) { caption_ = std::move(caption); }
  const std::string& photoPath() const { return photoPath_; }
  const NSURLPtr& photoURL() const { return photoURL_; }

  void loadUnderlyingImageAndNotify() override;
  void unloadUnderlyingImage() override;

  // The manager's and the decoder's answers.
  void webImageManagerDidFinishWithImage(PXWebImageManager* manager, UIImagePtr image) override;
  void webImageManagerDidFailWithError(PXWebImageManager* manager, NSErrorPtr error) override;
  void imageDecoderDidFinishDecodingImage(PXWebImageDecoder* decoder, UIImagePtr image,
                                          std::shared_ptr<NSDictionary> userInfo) override;

  bool respondsToSelector(const std::string& selector) const override;

 private:
  void loadImageFromFileAsync();
  void imageDidFinishLoadingSoDecompress();
  void imageLoadingComplete();

  std::string photoPath_;
  NSURLPtr photoURL_;
  // Set from the file-reading thread, read on the main thread.
  mutable std::mutex imageLock_;
  UIImagePtr underlyingImage_;
  std::optional<std::string> caption_;
};
