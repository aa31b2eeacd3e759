#pragma once
// The photo browser's data source: how many photos there are and each photo
// by index, asked lazily; optionally the caption view of a photo's page.

#include <cstddef>
#include <memory>
#include <string>

#include "photobrowser/PVPhotoProtocol.h"

class PVCaptionView;
class PVPhotoBrowser;

class PVPhotoBrowserDelegate {
 public:
  static constexpr const char* kNumberOfPhotos = "numberOfPhotosInPhotoBrowser:";
  static constexpr const char* kPhotoAtIndex = "photoBrowser:photoAtIndex:";
  static constexpr const char* kCaptionViewForPhotoAtIndex = "photoBrowser:captionViewForPhotoAtIndex:";

  virtual ~PVPhotoBrowserDelegate() = default;
  virtual std::size_t numberOfPhotosInPhotoBrowser(PVPhotoBrowser* photoBrowser) = 0;
  // None leaves the photo's slot empty, to be asked again.
  virtual PVPhotoPtr photoBrowserPhotoAtIndex(PVPhotoBrowser* photoBrowser, std::size_t index) = 0;
  // Optional: a data source that supplies caption views says so through
  // respondsToSelector; otherwise photos with a caption get the plain one.
  virtual std::shared_ptr<PVCaptionView> photoBrowserCaptionViewForPhotoAtIndex(PVPhotoBrowser* photoBrowser,
                                                                                std::size_t index) {
    return nullptr;
  }

  virtual bool respondsToSelector(const std::string& selector) const {
    return selector != kCaptionViewForPhotoAtIndex;
  }
};
