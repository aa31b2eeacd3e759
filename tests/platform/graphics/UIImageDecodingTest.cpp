#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/graphics/RGBABitmap.h"
#include "platform/graphics/UIImage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Painter = std::function<RGBAPixel(int x, int y)>;

RGBAPixel opaqueGradient(int x, int y) {
  return {std::uint8_t(x * 7), std::uint8_t(y * 5), std::uint8_t(200), 255};
}

// Encodes a picture painted pixel by pixel (straight alpha) with gdk-pixbuf.
Bytes encoded(int width, int height, const char* type, const Painter& paint = opaqueGradient) {
  bool alpha = std::string(type) == "png";
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  int channels = gdk_pixbuf_get_n_channels(pixbuf), rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      RGBAPixel p = paint(x, y);
      guint8* out = pixels + std::size_t(y) * rowstride + std::size_t(x) * channels;
      out[0] = p.red, out[1] = p.green, out[2] = p.blue;
      if (alpha) out[3] = p.alpha;
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  bool ok = std::string(type) == "png"
                ? gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, "compression", "1", nullptr)
                : gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr);
  g_object_unref(pixbuf);
  EXPECT_TRUE(ok);
  Bytes bytes(buffer, buffer + size);
  g_free(buffer);
  return bytes;
}

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t length) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void putBigEndian32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(value >> (24 - 8 * i));
}

// A real PNG whose header chunk claims another size, with a correct checksum,
// so that only the size can make it fail.
Bytes pngClaiming(std::uint32_t width, std::uint32_t height) {
  Bytes png = encoded(2, 2, "png");
  putBigEndian32(png, 16, width);
  putBigEndian32(png, 20, height);
  putBigEndian32(png, 29, crc32(png.data() + 12, 17));
  return png;
}

// A real JPEG whose start-of-frame segment claims another size.
Bytes jpegClaiming(std::uint16_t width, std::uint16_t height) {
  Bytes jpeg = encoded(16, 16, "jpeg");
  for (std::size_t at = 2; at + 9 < jpeg.size();) {
    std::uint8_t marker = jpeg[at + 1];
    std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
    if (marker == 0xc0 || marker == 0xc2) {
      jpeg[at + 5] = std::uint8_t(height >> 8), jpeg[at + 6] = std::uint8_t(height);
      jpeg[at + 7] = std::uint8_t(width >> 8), jpeg[at + 8] = std::uint8_t(width);
      return jpeg;
    }
    at += 2 + length;
  }
  ADD_FAILURE() << "no start-of-frame segment";
  return jpeg;
}

// GIF89a with a logical screen of the given size and a two-colour table (red,
// black), then one 1 x 1 frame per palette index given, each shown 0.1 s.
Bytes gif(std::uint16_t screenWidth, std::uint16_t screenHeight, const std::vector<int>& frames) {
  Bytes bytes = {'G', 'I', 'F', '8', '9', 'a', std::uint8_t(screenWidth), std::uint8_t(screenWidth >> 8),
                 std::uint8_t(screenHeight), std::uint8_t(screenHeight >> 8), 0x80, 0, 0,
                 0xff, 0, 0, 0, 0, 0};
  for (int index : frames) {
    Bytes frame = {0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00,  // shown 10 hundredths
                   0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0x00,
                   // LZW of minimum code size 2: clear, the index, end.
                   0x02, 0x02, std::uint8_t(index == 0 ? 0x44 : 0x4c), 0x01, 0x00};
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  bytes.push_back(0x3b);
  return bytes;
}

// A JPEG carrying a whole small JPEG as a thumbnail in an application
// segment right after its start marker, as cameras write them.
Bytes jpegWithThumbnail(const Bytes& main, const Bytes& thumbnail) {
  Bytes bytes = {0xff, 0xd8, 0xff, 0xe1, std::uint8_t((thumbnail.size() + 2) >> 8),
                 std::uint8_t(thumbnail.size() + 2)};
  bytes.insert(bytes.end(), thumbnail.begin(), thumbnail.end());
  bytes.insert(bytes.end(), main.begin() + 2, main.end());
  return bytes;
}

// The JPEG with an EXIF segment right after its start marker that holds
// one tag, the orientation (1 upright; 6: turn a quarter clockwise to show).
Bytes jpegWithOrientation(const Bytes& jpeg, std::uint8_t orientation) {
  const Bytes exif = {'E', 'x', 'i', 'f', 0, 0,
                      'I', 'I', 0x2a, 0, 8, 0, 0, 0,              // little-endian TIFF, first directory at 8
                      1, 0,                                       // one entry
                      0x12, 0x01, 3, 0, 1, 0, 0, 0, orientation, 0, 0, 0,  // orientation, one short
                      0, 0, 0, 0};                                // no next directory
  Bytes bytes = {0xff, 0xd8, 0xff, 0xe1, std::uint8_t((exif.size() + 2) >> 8), std::uint8_t(exif.size() + 2)};
  bytes.insert(bytes.end(), exif.begin(), exif.end());
  bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
  return bytes;
}

Bytes prefix(const Bytes& bytes, std::size_t length) { return Bytes(bytes.begin(), bytes.begin() + length); }

Bytes withMiddleScrambled(Bytes bytes) {
  for (std::size_t i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i) bytes[i] ^= 0x5a;
  return bytes;
}

UIImagePtr decode(const Bytes& bytes) { return UIImage::imageWithData(NSData(bytes.data(), bytes.size())); }

RGBAPixel pixelOf(const UIImagePtr& image, int x, int y) {
  return RGBABitmap::fromCairoSurface(image->cairoSurface()).pixelAt(x, y);
}

// An image wrapping a fresh ARGB32 surface painted pixel by pixel (premultiplied).
UIImagePtr imageOfPixels(int width, int height, CGFloat scale, const Painter& paint) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      RGBAPixel p = paint(x, y);
      reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
          std::uint32_t(p.alpha) << 24 | std::uint32_t(p.red) << 16 | std::uint32_t(p.green) << 8 | p.blue;
    }
  }
  cairo_surface_mark_dirty(surface);
  return std::make_shared<UIImage>(surface, scale);
}

struct DecodeCase {
  std::string name;
  std::function<Bytes()> bytes;
  std::optional<CGSize> size;  // nothing: refused
};

}  // namespace

TEST(UIImageDecodingTest, DecodesWhatItCanHoldAndRefusesTheRest) {
  const std::int64_t limit = UIImageMaximumPixelCount;
  const std::vector<DecodeCase> cases = {
      {"png with alpha", [] { return encoded(3, 2, "png"); }, CGSizeMake(3, 2)},
      {"jpeg", [] { return encoded(5, 4, "jpeg"); }, CGSizeMake(5, 4)},
      {"gif", [] { return gif(1, 1, {0}); }, CGSizeMake(1, 1)},
      {"animated gif", [] { return gif(1, 1, {0, 1}); }, CGSizeMake(1, 1)},
      {"png exactly at the pixel limit", [&] { return encoded(int(limit / 1024), 1024, "png"); },
       CGSizeMake(CGFloat(limit / 1024), 1024)},
      {"no bytes", [] { return Bytes{}; }, std::nullopt},
      {"text", [] { return Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}; }, std::nullopt},
      {"jpeg cut in half", [] { return prefix(encoded(64, 64, "jpeg"), encoded(64, 64, "jpeg").size() / 2); },
       std::nullopt},
      {"jpeg with a thumbnail", [] { return jpegWithThumbnail(encoded(64, 48, "jpeg"), encoded(8, 6, "jpeg")); },
       CGSizeMake(64, 48)},
      {"jpeg with a whole thumbnail cut in half", [] {
         Bytes whole = jpegWithThumbnail(encoded(64, 48, "jpeg"), encoded(8, 6, "jpeg"));
         return prefix(whole, whole.size() - encoded(64, 48, "jpeg").size() / 2);
       }, std::nullopt},
      {"jpeg of its first marker only", [] { return Bytes{0xff, 0xd8, 0xff}; }, std::nullopt},
      {"png cut in half", [] { return prefix(encoded(64, 64, "png"), encoded(64, 64, "png").size() / 2); },
       std::nullopt},
      {"png with scrambled data", [] { return withMiddleScrambled(encoded(64, 64, "png")); }, std::nullopt},
      {"gif cut after its header", [] { return prefix(gif(1, 1, {0}), 13); }, std::nullopt},
      // Only the first frame is decoded, but the file is still read to its end.
      {"animated gif cut in its second frame", [] { return prefix(gif(1, 1, {0, 1}), 19 + 23 + 20); },
       std::nullopt},
      {"animated gif without its trailer", [] {
         Bytes whole = gif(1, 1, {0, 1});
         return prefix(whole, whole.size() - 1);
       }, std::nullopt},
      {"animated gif with a block of no known kind", [] {
         Bytes whole = gif(1, 1, {0, 1});
         whole.insert(whole.end() - 1, 0x99);
         return whole;
       }, std::nullopt},
      {"png claiming zero pixels", [] { return pngClaiming(0, 0); }, std::nullopt},
      {"gif with an empty screen", [] { return gif(0, 0, {0}); }, std::nullopt},
      {"png claiming 60000 x 60000", [] { return pngClaiming(60000, 60000); }, std::nullopt},
      {"jpeg claiming 65000 x 65000", [] { return jpegClaiming(65000, 65000); }, std::nullopt},
      {"jpeg claiming 8192 x 8192", [] { return jpegClaiming(8192, 8192); }, std::nullopt},
      {"gif with a 30000 x 30000 screen", [] { return gif(30000, 30000, {0}); }, std::nullopt},
      {"png one row past the pixel limit", [&] { return encoded(int(limit / 1024), 1025, "png"); },
       std::nullopt},
      {"png wider than a bitmap can be", [] { return encoded(40000, 2, "png"); }, std::nullopt},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    UIImagePtr image = decode(c.bytes());
    if (!c.size) {
      EXPECT_EQ(image, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), *c.size);
    EXPECT_EQ(image->scale(), 1);
  }
}

TEST(UIImageDecodingTest, PixelsArePremultipliedAndAnAnimationGivesItsFirstFrame) {
  Painter translucent = [](int x, int y) { return RGBAPixel{200, 100, std::uint8_t(50 * x), std::uint8_t(y ? 128 : 255)}; };
  UIImagePtr png = decode(encoded(3, 2, "png", translucent));
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(pixelOf(png, 2, 0), (RGBAPixel{200, 100, 100, 255}));
  EXPECT_EQ(pixelOf(png, 2, 1), (RGBAPixel{100, 50, 50, 128}));

  UIImagePtr animated = decode(gif(1, 1, {0, 1}));
  ASSERT_NE(animated, nullptr);
  EXPECT_EQ(pixelOf(animated, 0, 0), (RGBAPixel{255, 0, 0, 255}));
}

TEST(UIImageDecodingTest, APhotographIsTurnedUprightAsItsOrientationSays) {
  // Stored 40 x 30: the left half red, the right half blue.
  Painter halves = [](int x, int) { return x < 20 ? RGBAPixel{255, 0, 0, 255} : RGBAPixel{0, 0, 255, 255}; };
  const Bytes stored = encoded(40, 30, "jpeg", halves);
  auto isRed = [](RGBAPixel p) { return p.red > 200 && p.blue < 60; };
  auto isBlue = [](RGBAPixel p) { return p.blue > 200 && p.red < 60; };

  UIImagePtr upright = decode(jpegWithOrientation(stored, 1));
  ASSERT_NE(upright, nullptr);
  EXPECT_EQ(upright->size(), CGSizeMake(40, 30));

  // Turned a quarter clockwise: the stored left half is now on top.
  UIImagePtr turned = decode(jpegWithOrientation(stored, 6));
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->size(), CGSizeMake(30, 40));
  EXPECT_TRUE(isRed(pixelOf(turned, 15, 5)));
  EXPECT_TRUE(isBlue(pixelOf(turned, 15, 35)));
}

TEST(UIImageDecodingTest, ThreadsDecodeAtTheSameTime) {
  const Bytes jpeg = encoded(96, 64, "jpeg"), png = encoded(64, 96, "png");
  const RGBAPixel jpegCorner = pixelOf(decode(jpeg), 95, 63), pngCorner = pixelOf(decode(png), 63, 95);
  std::vector<int> failures(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        UIImagePtr a = decode(jpeg), b = decode(png);
        if (!a || !b || pixelOf(a, 95, 63) != jpegCorner || pixelOf(b, 63, 95) != pngCorner) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(8, 0));
}

TEST(UIImageDecodingTest, ADecodedPictureBecomesOneBitmapWhicheverThreadsAsk) {
  Painter translucent = [](int x, int y) {
    return RGBAPixel{std::uint8_t(3 * x), std::uint8_t(2 * y), 90, std::uint8_t(55 + (x + y) % 200)};
  };
  const Bytes png = encoded(120, 80, "png", translucent);
  for (int round = 0; round < 10; ++round) {
    UIImagePtr image = decode(png);
    ASSERT_NE(image, nullptr);
    const int threadCount = 6;
    std::vector<cairo_surface_t*> bitmaps(threadCount);
    std::vector<UIImagePtr> copies(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
      // Half the threads copy first, so copies are made both from the
      // picture and from the bitmap another thread has just made.
      threads.emplace_back([&, t] {
        if (t % 2) copies[t] = UIImage::decodedImageWithImage(image);
        bitmaps[t] = image->cairoSurface();
        if (t % 2 == 0) copies[t] = UIImage::decodedImageWithImage(image);
      });
    }
    for (auto& thread : threads) thread.join();
    const auto pixels = RGBABitmap::fromCairoSurface(image->cairoSurface()).pixels();
    for (int t = 0; t < threadCount; ++t) {
      EXPECT_EQ(bitmaps[t], image->cairoSurface());
      ASSERT_NE(copies[t], nullptr);
      EXPECT_EQ(RGBABitmap::fromCairoSurface(copies[t]->cairoSurface()).pixels(), pixels);
    }
  }
}

TEST(UIImageDecodingTest, DecodedCopyKeepsThePixelsAtScaleOne) {
  Painter pixels = [](int x, int y) {
    std::uint8_t alpha = std::uint8_t(255 - 60 * ((x + y) % 4));
    return RGBAPixel{std::uint8_t(alpha / (x + 1)), std::uint8_t(alpha / 2), std::uint8_t(alpha / (y + 3)), alpha};
  };
  UIImagePtr small = imageOfPixels(3, 2, 1, pixels);
  UIImagePtr copy = UIImage::decodedImageWithImage(small);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->cairoSurface(), small->cairoSurface());
  EXPECT_EQ(copy->size(), CGSizeMake(3, 2));
  EXPECT_EQ(RGBABitmap::fromCairoSurface(copy->cairoSurface()).pixels(),
            RGBABitmap::fromCairoSurface(small->cairoSurface()).pixels());

  // 10 x 10 points at scale 2 become 20 x 20 points at scale 1; caps are not kept.
  UIImagePtr retina = imageOfPixels(20, 20, 2, pixels)->resizableImageWithCapInsets(UIEdgeInsetsMake(1, 1, 1, 1));
  ASSERT_EQ(retina->size(), CGSizeMake(10, 10));
  UIImagePtr flat = UIImage::decodedImageWithImage(retina);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->scale(), 1);
  EXPECT_EQ(flat->size(), CGSizeMake(20, 20));
  EXPECT_EQ(flat->capInsets(), UIEdgeInsetsZero);

  EXPECT_EQ(UIImage::decodedImageWithImage(nullptr), nullptr);
  EXPECT_EQ(UIImage::decodedImageWithImage(imageOfPixels(0, 0, 1, pixels)), nullptr);
  EXPECT_EQ(UIImage::decodedImageWithImage(imageOfPixels(5, 0, 1, pixels)), nullptr);
}

TEST(UIImageDecodingTest, EncodingRoundTripsAndRefusesWhatHasNoPixels) {
  Painter translucent = [](int x, int y) {
    return x == 0 ? RGBAPixel{} : RGBAPixel{std::uint8_t(40 * x), std::uint8_t(30 * y), 20, 255};
  };
  UIImagePtr image = imageOfPixels(4, 3, 1, translucent);
  auto png = UIImagePNGRepresentation(image);
  ASSERT_NE(png, nullptr);
  UIImagePtr back = UIImage::imageWithData(png);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(RGBABitmap::fromCairoSurface(back->cairoSurface()).pixels(),
            RGBABitmap::fromCairoSurface(image->cairoSurface()).pixels());

  UIImagePtr photo = decode(encoded(64, 64, "jpeg", [](int x, int y) {
    return RGBAPixel{std::uint8_t(x * 4), std::uint8_t((x * y) % 256), std::uint8_t(y * 4), 255};
  }));
  ASSERT_NE(photo, nullptr);
  auto rough = UIImageJPEGRepresentation(photo, 0.1), fine = UIImageJPEGRepresentation(photo, 1.0);
  ASSERT_NE(rough, nullptr);
  ASSERT_NE(fine, nullptr);
  EXPECT_LT(rough->length(), fine->length());
  ASSERT_NE(UIImage::imageWithData(fine), nullptr);
  EXPECT_EQ(UIImage::imageWithData(fine)->size(), CGSizeMake(64, 64));

  for (const UIImagePtr& empty : {UIImagePtr(), imageOfPixels(0, 0, 1, translucent)}) {
    EXPECT_EQ(UIImagePNGRepresentation(empty), nullptr);
    EXPECT_EQ(UIImageJPEGRepresentation(empty, 0.5), nullptr);
  }
}
