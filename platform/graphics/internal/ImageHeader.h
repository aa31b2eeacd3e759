#pragma once
// The pixel size that encoded image bytes announce in their header, read
// before anything is decoded, so that a picture too large to hold can be
// refused without allocating for it.

#include <cstddef>
#include <cstdint>
#include <optional>

struct ImageHeader {
  const char* format;  // the decoder's name for it: "png", "jpeg" or "gif"
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// The format and size of a PNG, JPEG or GIF (the logical screen of a GIF);
// nothing for bytes of any other format or a header cut short.
std::optional<ImageHeader> imageHeader(const std::uint8_t* bytes, std::size_t length);

// Whether PNG or JPEG bytes run up to their end marker (after the image
// data, so that a marker in an embedded thumbnail does not count). The
// decoder hands out what it got of a picture cut short as if it were
// whole; GIF bytes cut short it refuses itself.
bool imageReachesItsEnd(const ImageHeader& header, const std::uint8_t* bytes, std::size_t length);
