/*
 * Brings a photo's picture in from memory, a file or a URL and posts
 * PVPHOTO_LOADING_DID_END_NOTIFICATION when the attempt is over. A file is read in the background
 * and then handed to the main thread; a URL is answered by the manager's cache or by a download.
 * Both then meet in imageDidFinishLoadingSoDecompress, which has the picture decoded before the
 * notification goes out. Failures take the same road with a null picture, so a listener tells the
 * outcome by underlyingImage().
 */
#include "photobrowser/PVPhoto.h"

#include <exception>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/PerformRequests.h"
#include "webimage/PXWebImageDecoder.h"
#include "webimage/PXWebImageManager.h"

std::shared_ptr<PVPhoto> PVPhoto::photoWithImage(const UIImagePtr& image) {
  auto photo = std::make_shared<PVPhoto>();
  photo->underlyingImage_ = image;
  return photo;
}

std::shared_ptr<PVPhoto> PVPhoto::photoWithFilePath(const std::string& path) {
  auto photo = std::make_shared<PVPhoto>();
  photo->photoPath_ = path;
  return photo;
}

std::shared_ptr<PVPhoto> PVPhoto::photoWithURL(const NSURLPtr& url) {
  auto photo = std::make_shared<PVPhoto>();
  photo->photoURL_ = url;
  return photo;
}

PVPhoto::~PVPhoto() { PXWebImageManager::sharedManager()->cancelForDelegate(this); }

UIImagePtr PVPhoto::underlyingImage() const {
  std::lock_guard<std::mutex> guard(imageLock_);
  return underlyingImage_;
}

void PVPhoto::setUnderlyingImage(const UIImagePtr& image) {
  std::lock_guard<std::mutex> guard(imageLock_);
  underlyingImage_ = image;
}

bool PVPhoto::respondsToSelector(const std::string&) const { return true; }

void PVPhoto::loadUnderlyingImageAndNotify() {
  if (underlyingImage()) {
    imageLoadingComplete();
  } else if (!photoPath_.empty()) {
    // The background block owns a reference while it reads. That reference is given up on the main
    // thread, because the destructor, should it be the last one, calls the image manager.
    auto keep = self<PVPhoto>();
    performInBackground([keep]() mutable {
      keep->loadImageFromFileAsync();
      releaseOnMainThread(std::move(keep));
    });
  } else if (photoURL_) {
    auto manager = PXWebImageManager::sharedManager();
    if (auto cached = manager->imageWithURL(photoURL_)) {
      setUnderlyingImage(cached);
      imageDidFinishLoadingSoDecompress();
    } else {
      manager->downloadWithURL(photoURL_, self<PVPhoto>(), 0);
    }
  } else {
    setUnderlyingImage(nullptr);
    imageLoadingComplete();
  }
}

void PVPhoto::unloadUnderlyingImage() {
  PXWebImageManager::sharedManager()->cancelForDelegate(this);
  // A picture is dropped only when a path or URL exists to load it from again.
  if (underlyingImage() && (!photoPath_.empty() || photoURL_)) setUnderlyingImage(nullptr);
}

void PVPhoto::loadImageFromFileAsync() {
  try {
    auto data = NSData::dataWithContentsOfFile(photoPath_);
    setUnderlyingImage(data ? UIImage::imageWithData(data) : nullptr);
  } catch (const std::exception&) {
    // A file that cannot be read is a photo without a picture.
  }
  auto keep = self<PVPhoto>();
  performOnMainThread([keep] { keep->imageDidFinishLoadingSoDecompress(); }, false);
}

void PVPhoto::imageDidFinishLoadingSoDecompress() {
  UIImagePtr image = underlyingImage();
  if (!image) {
    // With nothing to decode the end is announced at once, which can be inside the caller's
    // loadUnderlyingImageAndNotify.
    imageLoadingComplete();
    return;
  }
  PXWebImageDecoder::sharedImageDecoder()->decodeImage(image, self<PVPhoto>(), nullptr);
}

void PVPhoto::imageLoadingComplete() {
  NSNotificationCenter::defaultCenter()->postNotificationName(PVPHOTO_LOADING_DID_END_NOTIFICATION, self<PVPhoto>());
}

void PVPhoto::webImageManagerDidFinishWithImage(PXWebImageManager*, UIImagePtr image) {
  setUnderlyingImage(image);
  imageDidFinishLoadingSoDecompress();
}

void PVPhoto::webImageManagerDidFailWithError(PXWebImageManager*, NSErrorPtr) {
  setUnderlyingImage(nullptr);
  // The null picture makes this call skip the decoder and post the notification directly.
  imageDidFinishLoadingSoDecompress();
}

void PVPhoto::imageDecoderDidFinishDecodingImage(PXWebImageDecoder*, UIImagePtr image, std::shared_ptr<NSDictionary>) {
  setUnderlyingImage(image);
  imageLoadingComplete();
}
