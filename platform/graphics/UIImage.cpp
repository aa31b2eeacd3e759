/*
 * Decodes image bytes, keeps the result as a picture or a cairo bitmap, draws it and encodes it
 * again. Data passes through decode, which checks the header before gdk-pixbuf sees the bytes,
 * into an image that holds the decoded picture. The first call of cairoSurface turns that picture
 * into a premultiplied bitmap and releases it, under the image's lock. Drawing goes through
 * drawInContext, which paints one part or nine depending on the cap insets. Images loaded by name
 * are shared through a locked cache.
 */
#include "platform/graphics/UIImage.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/foundation/NSBundle.h"
#include "platform/graphics/internal/BitmapPool.h"
#include "platform/graphics/internal/GIFFirstFrame.h"
#include "platform/graphics/internal/ImageHeader.h"

namespace {

// Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives 25727 / 255 = 100. At
// alpha 255 the colour is unchanged.
std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) { return std::uint8_t((c * a + 127) / 255); }
// Alpha 0 has no colour to recover and would divide by zero. The limit of 255 catches a colour
// greater than its alpha. Rounding may cost a step: 200 at alpha 128 is stored as 100 and comes
// back as 199.
std::uint8_t unpremultiply(std::uint8_t c, std::uint8_t a) {
  return a == 0 ? 0 : std::uint8_t(std::min(255, (c * 255 + a / 2) / a));
}

// cairo's image surfaces are at most this many pixels wide and high.
constexpr std::int64_t kMaximumSide = 32767;

// The sides are checked before they are multiplied, so the 64-bit product cannot overflow whatever
// a header claims.
bool isDecodableSize(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaximumSide && height <= kMaximumSide &&
         width * height <= UIImageMaximumPixelCount;
}

// A new ARGB32 surface whose pixels are left as they come (clearing large
// bitmaps first costs as much as filling them), for a caller that writes
// every one of them; nothing when it cannot be made.
cairo_surface_t* createUnclearedBitmap(int width, int height) {
  return BitmapPool::shared().createBitmap(width, height, false);
}

// 8-bit RGB or RGBA of a size a bitmap can hold.
bool isConvertible(GdkPixbuf* pixbuf) {
  // The channel count must match what surfaceFromPixbuf reads: three bytes per pixel, or four when
  // there is alpha.
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  return isDecodableSize(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)) &&
         gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && channels >= (gdk_pixbuf_get_has_alpha(pixbuf) ? 4 : 3);
}

// Returns a new surface the caller owns, or null when none can be made; the pixbuf stays the
// caller's. The bitmap starts uncleared, so the loops must write every pixel.
cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pixbuf) {
  int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf), rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
  cairo_surface_t* surface = createUnclearedBitmap(width, height);
  if (!surface) return nullptr;
  const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
  // Cairo requires a flush before its pixels are touched directly, and mark_dirty after they were
  // changed.
  cairo_surface_flush(surface);
  unsigned char* target = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const guint8* in = source + std::size_t(y) * rowstride;
    auto* out = reinterpret_cast<std::uint32_t*>(target + std::size_t(y) * stride);
    if (!hasAlpha) {  // opaque: nothing to premultiply
      for (int x = 0; x < width; ++x, in += channels) {
        // Each pixel is one native-endian word with alpha on top: 10, 20, 30 becomes 0xff0a141e.
        out[x] = 0xff000000u | std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
      }
      continue;
    }
    for (int x = 0; x < width; ++x, in += channels) {
      std::uint8_t a = in[3];
      out[x] = std::uint32_t(a) << 24 | std::uint32_t(premultiply(in[0], a)) << 16 |
               std::uint32_t(premultiply(in[1], a)) << 8 | premultiply(in[2], a);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// The reverse of surfaceFromPixbuf: reads 32-bit ARGB words and undoes the premultiplication,
// since gdk-pixbuf keeps straight alpha. The caller owns the result.
GdkPixbuf* pixbufFromSurface(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* source = cairo_image_surface_get_data(surface);
  // A surface without pixels, such as the 0 by 0 one cairoSurface falls back to, ends here.
  if (!source || width <= 0 || height <= 0) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  if (!pixbuf) return nullptr;
  int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  guint8* target = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y) {
    auto* in = reinterpret_cast<const std::uint32_t*>(source + y * stride);
    guint8* out = target + y * rowstride;
    for (int x = 0; x < width; ++x, out += 4) {
      std::uint32_t p = in[x];
      std::uint8_t a = p >> 24;
      out[0] = unpremultiply((p >> 16) & 0xff, a);
      out[1] = unpremultiply((p >> 8) & 0xff, a);
      out[2] = unpremultiply(p & 0xff, a);
      out[3] = a;
    }
  }
  return pixbuf;
}

// Remembers that the decoder met a size the header check let through but
// that cannot be held (a GIF frame beyond its logical screen, say).
void noteSize(GdkPixbufLoader*, int width, int height, gpointer refused) {
  // Records the refusal without stopping the loader; decode looks at the flag after closing it.
  if (!isDecodableSize(width, height)) *static_cast<bool*>(refused) = true;
}

// The bytes the decoder is given: all of them, but of a GIF only its
// first frame (and a trailer after it), the one picture shown; nothing
// for bytes the decoder would refuse anyway.
struct DecoderInput {
  std::size_t length;
  bool endWithTrailer;
};

std::optional<DecoderInput> decoderInput(const ImageHeader& header, const std::uint8_t* bytes, std::size_t length) {
  // The format is a C string, so it is wrapped to compare its characters and not its address.
  if (std::string_view(header.format) != "gif") {
    if (!imageReachesItsEnd(header, bytes, length)) return std::nullopt;
    return DecoderInput{length, false};
  }
  auto firstFrame = gifFirstFrameLength(bytes, length);
  if (!firstFrame) return std::nullopt;
  return DecoderInput{*firstFrame, true};
}

// The picture turned as its metadata says (a photograph's EXIF
// orientation), so that what is decoded is upright.
GdkPixbuf* upright(GdkPixbuf* picture) {
  // Takes over the caller's reference and returns another, also when no turn was needed.
  GdkPixbuf* turned = gdk_pixbuf_apply_embedded_orientation(picture);
  g_object_unref(picture);
  return turned;
}

// Returns an upright pixbuf that the caller must release, or null on any failure. The checks run
// from cheap to costly: header, size, completeness, then the decoder itself.
GdkPixbuf* decode(const std::uint8_t* bytes, std::size_t length) {
  if (!bytes || length == 0) return nullptr;
  // The size is checked before the decoder sees the bytes, so that a
  // refused picture costs no allocation.
  auto header = imageHeader(bytes, length);
  if (!header || !isDecodableSize(header->width, header->height)) return nullptr;
  auto input = decoderInput(*header, bytes, length);
  if (!input) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(header->format, nullptr);
  if (!loader) return nullptr;
  bool refused = false;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(noteSize), &refused);
  static const guchar trailer[] = {0x3b};
  bool ok = gdk_pixbuf_loader_write(loader, bytes, input->length, nullptr);
  // The input was cut after the first frame, so the trailer is written separately to end the
  // stream properly.
  if (ok && input->endWithTrailer) ok = gdk_pixbuf_loader_write(loader, trailer, sizeof trailer, nullptr);
  // Close comes first in the condition so that it runs even after a failed write: a loader must be
  // closed before it is released. It may also report an error that the writes did not.
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok && !refused;
  GdkPixbuf* picture = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The loader owns its pixbuf. The extra reference is the one upright consumes, and the turned
  // picture outlives the loader.
  if (picture) picture = upright(GDK_PIXBUF(g_object_ref(picture)));
  g_object_unref(loader);
  // Checked on the final picture, because surfaceFromPixbuf relies on this layout without testing
  // it again.
  if (picture && !isConvertible(picture)) {
    g_object_unref(picture);
    picture = nullptr;
  }
  return picture;
}

CGFloat scaleOfFileName(const std::string& path) {
  std::string stem = std::filesystem::path(path).stem().string();
  return stem.ends_with("@2x") ? 2 : stem.ends_with("@3x") ? 3 : 1;
}

struct NamedCache {
  std::mutex lock;
  std::map<std::string, UIImagePtr> images;
};
// A function-local static is created at first use, and its initialization is thread-safe.
NamedCache& namedCache() {
  static NamedCache cache;
  return cache;
}

}  // namespace

// Takes over the caller's reference to the surface, which the destructor releases. A null surface
// gives a size of 0 by 0, and a scale that is not positive becomes 1, so size() never divides by
// zero.
UIImage::UIImage(cairo_surface_t* surface, CGFloat scale)
    : surface_(surface),
      pixelWidth_(surface ? cairo_image_surface_get_width(surface) : 0),
      pixelHeight_(surface ? cairo_image_surface_get_height(surface) : 0),
      scale_(scale > 0 ? scale : 1) {}

// Takes over the reference to a picture, which must not be null. The pixel size is stored now, so
// asking for it later does not force the bitmap to be made.
UIImage::UIImage(DecodedPictureTag, GdkPixbuf* picture, CGFloat scale)
    : surface_(nullptr),
      picture_(picture),
      pixelWidth_(gdk_pixbuf_get_width(picture)),
      pixelHeight_(gdk_pixbuf_get_height(picture)),
      scale_(scale > 0 ? scale : 1) {}

UIImage::~UIImage() {
  // Cairo accepts null here; g_object_unref does not, hence the test below.
  cairo_surface_destroy(surface_);
  if (picture_) g_object_unref(picture_);
}

// Converts the picture at the first call and returns the same surface afterwards. The image keeps
// ownership: a caller that stores the surface must take its own reference, as copyWithCaps does.
// The lock keeps two threads from converting at once.
cairo_surface_t* UIImage::cairoSurface() const {
  std::lock_guard<std::mutex> guard(bitmapLock_);
  if (picture_) {
    surface_ = surfaceFromPixbuf(picture_);
    // Out of memory: an empty bitmap, which draws nothing.
    if (!surface_) surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    // The picture goes even when the conversion failed, so later calls return the empty bitmap and
    // do not try again.
    g_object_unref(picture_);
    picture_ = nullptr;
  }
  return surface_;
}

// The reference is taken under the lock, so the picture stays alive even if another thread calls
// cairoSurface meanwhile. The caller must release it; null means the bitmap has already replaced
// the picture or there never was one.
GdkPixbuf* UIImage::pictureReference() const {
  std::lock_guard<std::mutex> guard(bitmapLock_);
  return picture_ ? GDK_PIXBUF(g_object_ref(picture_)) : nullptr;
}

UIImagePtr UIImage::imageWithData(const NSData& data, CGFloat scale) {
  GdkPixbuf* picture = decode(data.bytes(), data.length());
  return picture ? std::make_shared<UIImage>(DecodedPictureTag{}, picture, scale) : nullptr;
}

UIImagePtr UIImage::imageWithData(const std::shared_ptr<NSData>& data, CGFloat scale) {
  return data ? imageWithData(*data, scale) : nullptr;
}

UIImagePtr UIImage::imageWithContentsOfFile(const std::string& path) {
  auto data = NSData::dataWithContentsOfFile(path);
  return data ? imageWithData(*data, scaleOfFileName(path)) : nullptr;
}

// Looks in the cache, then in the main bundle: "icons/star" tries star@2x and then star, with
// extension png, in the directory icons. Null means that the name is empty or that neither file
// could be loaded.
UIImagePtr UIImage::imageNamed(const std::string& name) {
  if (name.empty()) return nullptr;
  auto& cache = namedCache();
  {
    // The lock covers the lookup but not the loading, so other threads are not held up by file
    // reads. Two threads may therefore load the same name, and the later one replaces the entry.
    std::lock_guard<std::mutex> guard(cache.lock);
    if (auto it = cache.images.find(name); it != cache.images.end()) return it->second;
  }
  std::filesystem::path relative(name);
  std::string directory = relative.parent_path().string();
  std::string extension = relative.has_extension() ? relative.extension().string().substr(1) : "png";
  std::string stem = relative.stem().string();
  auto bundle = NSBundle::mainBundle();
  UIImagePtr image;
  for (const std::string& candidate : {stem + "@2x", stem}) {
    std::string path = bundle->pathForResource(candidate, extension, directory);
    // The scale comes from the file found, not from the name asked for. A file that exists but
    // does not decode also leads on to the next candidate.
    if (!path.empty() && (image = imageWithContentsOfFile(path))) break;
  }
  // Failures are not remembered, so a later call looks for the file again.
  if (image) {
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.images[name] = image;
  }
  return image;
}

// Gives a copy with a bitmap of its own at scale 1, without cap insets or animation frames. Its
// size in points is thus its size in pixels: a 200-pixel image at scale 2 measures 100 points, its
// copy 200.
UIImagePtr UIImage::decodedImageWithImage(const UIImagePtr& image) {
  if (!image || !isDecodableSize(image->pixelWidth(), image->pixelHeight())) return nullptr;
  // A picture not yet turned into a bitmap is drawn straight into the copy,
  // leaving the image as it was rather than making its bitmap as well.
  if (GdkPixbuf* picture = image->pictureReference()) {
    cairo_surface_t* bitmap = surfaceFromPixbuf(picture);
    g_object_unref(picture);
    return bitmap ? std::make_shared<UIImage>(bitmap, 1) : nullptr;
  }
  cairo_surface_t* source = image->cairoSurface();
  if (!source) return nullptr;
  cairo_surface_t* bitmap = createUnclearedBitmap(image->pixelWidth(), image->pixelHeight());
  if (!bitmap) return nullptr;
  cairo_t* cr = cairo_create(bitmap);
  // The target starts with leftover pixels. SOURCE replaces them, alpha included, where the
  // default operator would blend transparent areas with them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(bitmap);
  return std::make_shared<UIImage>(bitmap, 1);
}

void UIImage::clearNamedImageCache() {
  // Images still held elsewhere stay alive through their shared pointers; the next imageNamed
  // loads anew.
  std::lock_guard<std::mutex> guard(namedCache().lock);
  namedCache().images.clear();
}

int UIImage::pixelWidth() const { return pixelWidth_; }
int UIImage::pixelHeight() const { return pixelHeight_; }
CGSize UIImage::size() const { return {pixelWidth() / scale_, pixelHeight() / scale_}; }

// The copy shares the bitmap through a reference of its own, so no pixels are duplicated, though a
// pending picture is converted first. Animation frames are not carried over.
UIImagePtr UIImage::copyWithCaps(UIEdgeInsets insets) const {
  auto copy = std::make_shared<UIImage>(cairo_surface_reference(cairoSurface()), scale_);
  copy->capInsets_ = insets;
  return copy;
}

UIImagePtr UIImage::resizableImageWithCapInsets(UIEdgeInsets insets, UIImageResizingMode) const {
  return copyWithCaps(insets);
}

// The right and bottom caps are chosen to leave one point in the middle to stretch: width 30 with
// a left cap of 14 gives a right cap of 15. A cap of 0 leaves that whole axis stretchable.
UIImagePtr UIImage::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const {
  CGSize s = size();
  CGFloat right = leftCapWidth > 0 ? std::max<CGFloat>(0, s.width - leftCapWidth - 1) : 0;
  CGFloat bottom = topCapHeight > 0 ? std::max<CGFloat>(0, s.height - topCapHeight - 1) : 0;
  return copyWithCaps({CGFloat(topCapHeight), CGFloat(leftCapWidth), bottom, right});
}

namespace {

// Paints the source rectangle (in points of the image) into the target rectangle.
void paintPart(cairo_t* cr, cairo_surface_t* surface, CGFloat scale, CGRect source, CGRect target, CGFloat alpha) {
  // Caps of zero produce empty parts; skipping them also avoids dividing by zero below.
  if (source.size.width <= 0 || source.size.height <= 0 || target.size.width <= 0 || target.size.height <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, target.origin.x, target.origin.y, target.size.width, target.size.height);
  cairo_clip(cr);
  cairo_translate(cr, target.origin.x, target.origin.y);
  // First the stretch, then the step from points to pixels: 10 points at scale 2 drawn 30 wide
  // give 3 times 0.5, so 20 pixels of 1.5 each fill the 30.
  cairo_scale(cr, target.size.width / source.size.width, target.size.height / source.size.height);
  cairo_scale(cr, 1 / scale, 1 / scale);
  // A part of its own, so smoothing at its edges does not reach into the neighbouring parts.
  cairo_surface_t* part = cairo_surface_create_for_rectangle(surface, source.origin.x * scale,
                                                             source.origin.y * scale, source.size.width * scale,
                                                             source.size.height * scale);
  cairo_set_source_surface(cr, part, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Smoothing past the part's edge repeats its edge pixels and does not fade into transparency.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  // Drops this function's own reference.
  cairo_surface_destroy(part);
}

}  // namespace

// The given alpha is multiplied by the context's own. Without cap insets the whole image is
// stretched over the rectangle; otherwise it is cut into nine parts.
void UIImage::drawInContext(CGContext* context, CGRect rect, CGFloat alpha) const {
  if (!context) return;
  cairo_t* cr = context->cairo();
  alpha *= context->state().alpha;
  CGSize s = size();
  UIEdgeInsets c = capInsets_;
  if (c == UIEdgeInsetsZero) {
    paintPart(cr, cairoSurface(), scale_, {CGPointZero, s}, rect, alpha);
    return;
  }
  // Nine parts: fixed corners, edges stretched along one axis, middle along both.
  CGFloat sx[4] = {0, c.left, s.width - c.right, s.width};
  CGFloat sy[4] = {0, c.top, s.height - c.bottom, s.height};
  // Caps keep their size in the target. An image 30 wide with caps 14 and 15, drawn 100 wide, is
  // cut at 0, 14, 15, 30 and placed at 0, 14, 85, 100: the middle point stretches to 71. When the
  // caps leave no room, paintPart skips the middle.
  CGFloat tx[4] = {rect.origin.x, rect.origin.x + c.left, CGRectGetMaxX(rect) - c.right, CGRectGetMaxX(rect)};
  CGFloat ty[4] = {rect.origin.y, rect.origin.y + c.top, CGRectGetMaxY(rect) - c.bottom, CGRectGetMaxY(rect)};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      paintPart(cr, cairoSurface(), scale_, {{sx[col], sy[row]}, {sx[col + 1] - sx[col], sy[row + 1] - sy[row]}},
                {{tx[col], ty[row]}, {tx[col + 1] - tx[col], ty[row + 1] - ty[row]}}, alpha);
    }
  }
}

void UIImage::drawAtPoint(CGPoint point) const { drawInRect({point, size()}); }
void UIImage::drawInRect(CGRect rect) const { drawInContext(UIGraphicsGetCurrentContext(), rect); }

void UIImage::drawInRect(CGRect rect, CGBlendMode blendMode, CGFloat alpha) const {
  CGContextRef context = UIGraphicsGetCurrentContext();
  if (!context) return;
  // Save and restore confine the blend mode to this one drawing.
  context->save();
  CGContextSetBlendMode(context, blendMode);
  drawInContext(context, rect, alpha);
  context->restore();
}

// The first frame lends its bitmap and scale to the result, so code that knows nothing of
// animation draws that frame. An empty list or a null first frame gives null.
UIImagePtr UIImage::animatedImageWithImages(const std::vector<UIImagePtr>& images, double duration) {
  if (images.empty() || !images.front()) return nullptr;
  auto first = images.front();
  auto animated = std::make_shared<UIImage>(cairo_surface_reference(first->cairoSurface()), first->scale_);
  animated->images_ = images;
  animated->duration_ = duration;
  return animated;
}

namespace {
// Encodes through a temporary straight-alpha pixbuf; null when there is no image, no pixels or the
// encoder fails. A null key means no encoder option.
std::shared_ptr<NSData> encode(const UIImagePtr& image, const char* type, const char* key, const char* value) {
  if (!image) return nullptr;
  GdkPixbuf* pixbuf = pixbufFromSurface(image->cairoSurface());
  if (!pixbuf) return nullptr;
  gchar* buffer = nullptr;
  gsize size = 0;
  bool ok = key ? gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, key, value, nullptr)
                : gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr);
  g_object_unref(pixbuf);
  if (!ok) return nullptr;
  auto data = std::make_shared<NSData>(buffer, size);
  g_free(buffer);
  return data;
}
}  // namespace

std::shared_ptr<NSData> UIImagePNGRepresentation(const UIImagePtr& image) {
  return encode(image, "png", nullptr, nullptr);
}

std::shared_ptr<NSData> UIImageJPEGRepresentation(const UIImagePtr& image, CGFloat quality) {
  // Quality 0.8 becomes "80"; values outside 0 to 1 are clamped first, and 0 is raised to 1 below.
  int percent = int(std::lround(std::clamp<CGFloat>(quality, 0, 1) * 100));
  std::string value = std::to_string(std::max(1, percent));
  return encode(image, "jpeg", "quality", value.c_str());
}

void CGContextDrawImage(CGContextRef context, CGRect rect, const UIImagePtr& image) {
  // A null image draws nothing; a null context is handled by drawInContext.
  if (image) image->drawInContext(context, rect);
}
