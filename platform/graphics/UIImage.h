#pragma once
// Decoded images: premultiplied ARGB pixels with a scale (pixels per point).
// Decoding (PNG, JPEG, GIF — the first frame) goes through gdk-pixbuf and
// may run on any thread; a picture comes out upright, turned as its
// orientation metadata (a photograph's EXIF orientation) says. A decoded picture becomes a bitmap at its first
// use that needs the pixels (drawing, mostly), on the thread of that use;
// decodedImageWithImage does it ahead of time.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSObject.h"
#include "platform/graphics/UIGeometry.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _GdkPixbuf GdkPixbuf;

class UIImage;
using UIImagePtr = std::shared_ptr<UIImage>;

// The most pixels an image may have: 16 Mi (4096 x 4096, or a 16-megapixel
// photo), 64 MiB at four bytes a pixel. Decoding holds the decoder's buffer
// and the image at once, and a forced decode a third copy, so one picture
// peaks near 200 MB; larger pictures are refused rather than letting a
// header that claims 65535 x 65535 ask for 16 GiB.
inline constexpr std::int64_t UIImageMaximumPixelCount = std::int64_t(16) << 20;

enum UIImageResizingMode { UIImageResizingModeTile, UIImageResizingModeStretch };

class UIImage : public NSObject {
 public:
  // Takes over the surface (an image surface).
  UIImage(cairo_surface_t* surface, CGFloat scale);
  ~UIImage() override;
  NS_DECLARE_CLASS(UIImage)

  // An image of the main bundle's resources, by file name or path below the
  // resources ("DRRefresh.bundle/arrow.png"); without an extension ".png"
  // is tried. A "@2x" file is preferred and gets scale 2. Decoded images are
  // kept by name; nothing when no file decodes.
  static UIImagePtr imageNamed(const std::string& name);
  // Scale 2 when the file name ends in "@2x" before the extension.
  static UIImagePtr imageWithContentsOfFile(const std::string& path);
  // Nothing for bytes that are no PNG, JPEG or GIF, that are cut short or
  // broken, or whose picture is empty or has more than
  // UIImageMaximumPixelCount pixels.
  static UIImagePtr imageWithData(const std::shared_ptr<NSData>& data, CGFloat scale = 1);
  static UIImagePtr imageWithData(const NSData& data, CGFloat scale = 1);
  // A copy whose pixels are drawn into a bitmap of its own, so that nothing
  // is left to do when it is first drawn: the same pixels at scale 1, without
  // cap insets or frames. Nothing for a missing or empty image.
  static UIImagePtr decodedImageWithImage(const UIImagePtr& image);
  // Drops the images kept by imageNamed.
  static void clearNamedImageCache();

  // In points.
  CGSize size() const;
  CGFloat scale() const { return scale_; }
  int pixelWidth() const;
  int pixelHeight() const;
  // The bitmap, made from the decoded picture on first asking.
  cairo_surface_t* cairoSurface() const;

  // Cap insets in points: the caps keep their size when drawn larger; the
  // middle stretches.
  UIImagePtr resizableImageWithCapInsets(UIEdgeInsets insets,
                                         UIImageResizingMode mode = UIImageResizingModeStretch) const;
  // Left cap of `leftCapWidth`, top cap of `topCapHeight`, the middle one
  // point wide and high.
  UIImagePtr stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const;
  UIEdgeInsets capInsets() const { return capInsets_; }

  // Draw into UIGraphicsGetCurrentContext().
  void drawAtPoint(CGPoint point) const;
  void drawInRect(CGRect rect) const;
  void drawInRect(CGRect rect, CGBlendMode blendMode, CGFloat alpha) const;
  void drawInContext(CGContext* context, CGRect rect, CGFloat alpha = 1) const;

  // Frames of an animated image and the time they take all together.
  static UIImagePtr animatedImageWithImages(const std::vector<UIImagePtr>& images, double duration);
  const std::vector<UIImagePtr>& images() const { return images_; }
  double duration() const { return duration_; }

 private:
  struct DecodedPictureTag {};

 public:
  // Takes over the picture, whose size has been checked.
  UIImage(DecodedPictureTag, GdkPixbuf* picture, CGFloat scale);

 private:
  UIImagePtr copyWithCaps(UIEdgeInsets insets) const;
  // The decoded picture, with a reference taken, while no bitmap has been made.
  GdkPixbuf* pictureReference() const;

  mutable std::mutex bitmapLock_;
  mutable cairo_surface_t* surface_;
  mutable GdkPixbuf* picture_ = nullptr;  // until the bitmap is made
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  CGFloat scale_;
  UIEdgeInsets capInsets_;
  std::vector<UIImagePtr> images_;
  double duration_ = 0;
};

// Encoded images; nothing for a missing image. Quality from 0 to 1.
std::shared_ptr<NSData> UIImagePNGRepresentation(const UIImagePtr& image);
std::shared_ptr<NSData> UIImageJPEGRepresentation(const UIImagePtr& image, CGFloat quality);

// Draws the image's pixels into the rectangle, upright.
void CGContextDrawImage(CGContextRef context, CGRect rect, const UIImagePtr& image);
