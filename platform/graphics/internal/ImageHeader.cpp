/*
 * Reads just enough of encoded PNG, GIF or JPEG bytes to learn the format and pixel size, without
 * decoding. imageHeader tries one reader per format, and each returns nothing unless its own
 * signature matches, so the first hit decides. The readers check the length before they touch a
 * byte. imageReachesItsEnd then takes the format name found and searches the whole data for an end
 * marker.
 */
#include "platform/graphics/internal/ImageHeader.h"

#include <cstring>
#include <string_view>

namespace {

// Widened to 64 bits before shifting, so a 32-bit size with its top bit set stays positive. The
// bytes 01 02 give 258 here and 513 in littleEndian16.
std::int64_t bigEndian16(const std::uint8_t* p) { return std::int64_t(p[0]) << 8 | p[1]; }
std::int64_t bigEndian32(const std::uint8_t* p) { return bigEndian16(p) << 16 | bigEndian16(p + 2); }
std::int64_t littleEndian16(const std::uint8_t* p) { return std::int64_t(p[1]) << 8 | p[0]; }

// Signature (8 bytes), then the first chunk, which must be the header:
// length (4), "IHDR", width (4), height (4).
std::optional<ImageHeader> pngHeader(const std::uint8_t* bytes, std::size_t length) {
  static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (length < 24 || std::memcmp(bytes, signature, sizeof signature) != 0) return std::nullopt;
  if (std::memcmp(bytes + 12, "IHDR", 4) != 0) return std::nullopt;
  return ImageHeader{"png", bigEndian32(bytes + 16), bigEndian32(bytes + 20)};
}

// "GIF87a" or "GIF89a", then the logical screen's width and height.
std::optional<ImageHeader> gifHeader(const std::uint8_t* bytes, std::size_t length) {
  if (length < 10 || (std::memcmp(bytes, "GIF87a", 6) != 0 && std::memcmp(bytes, "GIF89a", 6) != 0)) {
    return std::nullopt;
  }
  return ImageHeader{"gif", littleEndian16(bytes + 6), littleEndian16(bytes + 8)};
}

// The three values left out share the range but carry tables or are reserved, not a frame size.
bool isStartOfFrame(std::uint8_t marker) {
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Walks the marker segments after the start-of-image marker up to the first
// start-of-frame segment: precision (1), height (2), width (2).
std::optional<ImageHeader> jpegHeader(const std::uint8_t* bytes, std::size_t length) {
  if (length < 4 || bytes[0] != 0xff || bytes[1] != 0xd8) return std::nullopt;
  std::size_t at = 2;
  while (at + 1 < length) {
    if (bytes[at] != 0xff) return std::nullopt;
    std::uint8_t marker = bytes[at + 1];
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    at += 2;
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length field
    // End of image or start of scan before any frame header means no size can be found.
    if (marker == 0xd9 || marker == 0xda || at + 2 > length) return std::nullopt;
    std::size_t segmentLength = std::size_t(bigEndian16(bytes + at));
    if (segmentLength < 2) return std::nullopt;
    if (isStartOfFrame(marker)) {
      if (at + 7 > length) return std::nullopt;
      // The offset still points at the length field, so height is at 3 and width, stored after it,
      // at 5.
      return ImageHeader{"jpeg", bigEndian16(bytes + at + 5), bigEndian16(bytes + at + 3)};
    }
    // The length counts its own two bytes, so this lands on the next marker; a jump past the end
    // stops the loop.
    at += segmentLength;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImageHeader> imageHeader(const std::uint8_t* bytes, std::size_t length) {
  if (!bytes) return std::nullopt;
  if (auto header = pngHeader(bytes, length)) return header;
  if (auto header = gifHeader(bytes, length)) return header;
  return jpegHeader(bytes, length);
}

bool imageReachesItsEnd(const ImageHeader& header, const std::uint8_t* bytes, std::size_t length) {
  std::string_view text(reinterpret_cast<const char*>(bytes), length);
  std::string_view format(header.format);
  auto endsAfter = [&](std::string_view data, std::string_view end) {
    // First data marker against last end marker: an end marker that only precedes the data does
    // not count.
    std::size_t start = text.find(data), finish = text.rfind(end);
    return start != std::string_view::npos && finish != std::string_view::npos && finish > start;
  };
  if (format == "png") return endsAfter("IDAT", "IEND");
  if (format == "jpeg") return endsAfter("\xff\xda", "\xff\xd9");
  return true;
}
