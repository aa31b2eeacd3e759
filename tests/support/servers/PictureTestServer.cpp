/*
 * Makes pictures in memory and serves them, whole or damaged in set ways, through handlers
 * registered in the constructor. The bytes come from gdk-pixbuf or the hand-written GIF encoder
 * and stay in function-local statics, so the routes and a test that compares bytes see the same
 * data. Requests for the held path block on a condition variable until releaseHeld() sets a flag
 * that is never cleared.
 */
#include "tests/support/servers/PictureTestServer.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using Response = HTTPTestServer::Response;

// The colour is packed as 0xRRGGBBAA, so a final ff means fully opaque.
GdkPixbuf* filledPixbuf(int width, int height, std::uint32_t rgba) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, rgba);
  return pixbuf;
}

GdkPixbuf* noisePixbuf(int side) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, side, side);
  // The fixed seed gives the same pixels on every run. Noise hardly compresses, so the PNG stays
  // near its 600 * 600 * 3 = 1,080,000 raw bytes.
  std::mt19937 random(7);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < side; ++y) {
    // Rows start a stride apart, which may be more than side * 3 bytes, so any padding is skipped.
    for (int x = 0; x < side * 3; ++x) pixels[y * stride + x] = static_cast<guchar>(random());
  }
  return pixbuf;
}

std::string encoded(GdkPixbuf* pixbuf, const char* type) {
  gchar* buffer = nullptr;
  gsize size = 0;
  bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr);
  // The caller's reference is taken over and dropped before the check, so the picture is freed on
  // failure as well.
  g_object_unref(pixbuf);
  if (!saved) throw std::runtime_error(std::string("cannot encode a test picture as ") + type);
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

void appendLittleEndian16(std::string& out, int value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}

// The encoder of the picture library writes no GIF, so this one is made by
// hand: a two-colour image whose LZW stream sends a clear code before every
// pixel, which keeps the codes 3 bits wide and the table empty.
std::string makeGIF() {
  std::string gif = "GIF89a";
  appendLittleEndian16(gif, PictureTestServer::kGIFWidth);
  appendLittleEndian16(gif, PictureTestServer::kGIFHeight);
  gif += '\x80';  // a global colour table of two entries
  gif += '\0';
  gif += '\0';
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  gif += std::string("\xff\x00\x00\x00\x00\xff", 6);  // red, blue
  gif += '\x2c';
  appendLittleEndian16(gif, 0);
  appendLittleEndian16(gif, 0);
  appendLittleEndian16(gif, PictureTestServer::kGIFWidth);
  appendLittleEndian16(gif, PictureTestServer::kGIFHeight);
  gif += '\0';
  const int minimumCodeSize = 2, clearCode = 4, endCode = 5, codeBits = 3;
  std::vector<int> codes;
  for (int i = 0; i < PictureTestServer::kGIFWidth * PictureTestServer::kGIFHeight; ++i) {
    codes.push_back(clearCode);
    codes.push_back(i % 2);
  }
  codes.push_back(endCode);
  std::string data;
  unsigned bits = 0, bitCount = 0;
  for (int code : codes) {
    // Codes are packed from the lowest bit up: 4, 0, 4 make 260, so byte 0x04 goes out and one bit
    // waits for the next code.
    bits |= static_cast<unsigned>(code) << bitCount;
    bitCount += codeBits;
    while (bitCount >= 8) {
      data += static_cast<char>(bits & 0xff);
      bits >>= 8;
      bitCount -= 8;
    }
  }
  // Four pixels need 9 codes of 3 bits, 27 bits in all: three full bytes and a last one holding 3
  // bits. The length byte below allows 255 at most.
  if (bitCount > 0) data += static_cast<char>(bits & 0xff);
  gif += static_cast<char>(minimumCodeSize);
  gif += static_cast<char>(data.size());
  gif += data;
  gif += '\0';
  gif += '\x3b';
  return gif;
}

Response picture(const std::string& bytes, const std::string& contentType) {
  return Response::text(bytes, contentType);
}

}  // namespace

const std::string& PictureTestServer::pngBytes() {
  static const std::string bytes = encoded(filledPixbuf(kSmallWidth, kSmallHeight, 0x3366ccff), "png");
  return bytes;
}

const std::string& PictureTestServer::jpegBytes() {
  static const std::string bytes = encoded(filledPixbuf(kSmallWidth, kSmallHeight, 0xcc6633ff), "jpeg");
  return bytes;
}

const std::string& PictureTestServer::gifBytes() {
  static const std::string bytes = makeGIF();
  return bytes;
}

const std::string& PictureTestServer::largeBytes() {
  static const std::string bytes = encoded(noisePixbuf(kLargeSide), "png");
  return bytes;
}

PictureTestServer::PictureTestServer() {
  server_.route(kPNG, [](const auto&) { return picture(pngBytes(), "image/png"); });
  server_.route(kJPEG, [](const auto&) { return picture(jpegBytes(), "image/jpeg"); });
  server_.route(kGIF, [](const auto&) { return picture(gifBytes(), "image/gif"); });
  server_.route(kLarge, [](const auto&) { return picture(largeBytes(), "image/png"); });
  server_.route(kBroken, [](const auto&) { return picture("these bytes are no picture at all", "image/png"); });
  server_.route(kTruncated, [](const auto&) {
    return picture(pngBytes().substr(0, pngBytes().size() / 2), "image/png");
  });
  server_.route(kEmpty, [](const auto&) { return picture("", "image/png"); });
  server_.route(kCutShort, [](const auto&) {
    Response response = picture(pngBytes(), "image/png");
    response.cutShortBy = pngBytes().size() / 2;
    return response;
  });
  server_.route(kSilent, [](const auto&) {
    Response response;
    response.neverAnswer = true;
    return response;
  });
  server_.route(kSlow, [](const auto&) {
    Response response = picture("", "image/png");
    response.pieces.clear();
    const std::string& bytes = pngBytes();
    // The step is over an eighth of the picture, so there are at most eight pieces, and the added
    // 1 keeps it above zero: 100 bytes go out as seven pieces of 13 and one of 9.
    const std::size_t pieceSize = bytes.size() / 8 + 1;
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize) response.pieces.push_back(bytes.substr(at, pieceSize));
    response.pauseBetweenPiecesMs = kSlowPauseMs;
    return response;
  });
  server_.route(kHeld, [this](const auto&) { return waitForRelease(); });
  server_.route(kMissing, [](const auto&) {
    Response response = Response::text("no such picture", "text/plain");
    response.status = 404;
    response.reason = "Not Found";
    return response;
  });
}

// A handler still waiting on the held path has to be let go before server_, the last member and so
// the first destroyed, goes away.
PictureTestServer::~PictureTestServer() { releaseHeld(); }

void PictureTestServer::releaseHeld() {
  {
    // Changing the flag under the lock keeps a waiter from missing the wake-up between its check
    // and its sleep.
    std::lock_guard guard(lock_);
    heldReleased_ = true;
  }
  released_.notify_all();
}

HTTPTestServer::Response PictureTestServer::waitForRelease() {
  std::unique_lock guard(lock_);
  // The condition covers spurious wake-ups, and lets a request that comes after the release pass
  // without waiting.
  released_.wait(guard, [this] { return heldReleased_; });
  return picture(pngBytes(), "image/png");
}

int PictureTestServer::requestCount(const std::string& path) const {
  int count = 0;
  for (const auto& request : server_.requests()) count += request.path == path ? 1 : 0;
  return count;
}
