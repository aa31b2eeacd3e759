#pragma once
// What the photo browser shows: an object that produces its picture (its
// underlying image) when asked, announces through
// "PVPHOTO_LOADING_DID_END_NOTIFICATION" (posted on the main thread with the
// photo as its object) when the attempt has ended, whether or not a picture
// came, and drops the picture again when told, so that the browser keeps
// only a few pictures in memory. Objects that adopt it derive from NSObject
// too, so that they can be the notification's object.

#include <optional>
#include <string>

#include "platform/graphics/UIImage.h"

extern const char* const PVPHOTO_LOADING_DID_END_NOTIFICATION;

class PVPhotoProtocol {
 public:
  static constexpr const char* kCaption = "caption";
  static constexpr const char* kHiddenBar = "hiddenBar:";

  virtual ~PVPhotoProtocol() = default;

  virtual UIImagePtr underlyingImage() const = 0;
  // Starts loading (or announces at once); ends with the notification.
  virtual void loadUnderlyingImageAndNotify() = 0;
  // Drops the picture when it can be loaded again.
  virtual void unloadUnderlyingImage() = 0;
  // Optional: the text of the page's caption; none for no caption.
  virtual std::optional<std::string> caption() const { return std::nullopt; }
  // Optional; never sent to a photo by the browser.
  virtual void hiddenBar(bool hidden) {}

  // Which of the optional operations the photo implements.
  virtual bool respondsToSelector(const std::string& selector) const { return true; }
};

using PVPhotoPtr = std::shared_ptr<PVPhotoProtocol>;
