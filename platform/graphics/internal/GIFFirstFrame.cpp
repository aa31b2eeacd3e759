#include "platform/graphics/internal/GIFFirstFrame.h"

namespace {

constexpr std::size_t kHeaderLength = 6 + 7;  // signature and version, logical screen descriptor
constexpr std::uint8_t kExtension = 0x21, kImage = 0x2c, kTrailer = 0x3b;

std::size_t colourTableLength(std::uint8_t packedFields) {
  return (packedFields & 0x80) ? 3 * (std::size_t(2) << (packedFields & 0x07)) : 0;
}

// Steps over a run of data sub-blocks (each a length byte and that many
// bytes, ended by a zero length); false when the bytes end first.
bool skipSubBlocks(const std::uint8_t* bytes, std::size_t length, std::size_t* at) {
  while (*at < length) {
    const std::size_t size = bytes[(*at)++];
    if (size == 0) return true;
    *at += size;
  }
  return false;
}

}  // namespace

std::optional<std::size_t> gifFirstFrameLength(const std::uint8_t* bytes, std::size_t length) {
  if (!bytes || length < kHeaderLength) return std::nullopt;
  std::size_t at = kHeaderLength + colourTableLength(bytes[10]);
  std::optional<std::size_t> firstFrameEnd;
  while (at < length) {
    const std::uint8_t introducer = bytes[at++];
    if (introducer == kTrailer) return firstFrameEnd;
    if (introducer == kExtension) {
      if (++at > length || !skipSubBlocks(bytes, length, &at)) return std::nullopt;  // the label, then data
    } else if (introducer == kImage) {
      constexpr std::size_t kDescriptorLength = 9;
      if (at + kDescriptorLength > length) return std::nullopt;
      at += kDescriptorLength + colourTableLength(bytes[at + kDescriptorLength - 1]);
      if (++at > length || !skipSubBlocks(bytes, length, &at)) return std::nullopt;  // code size, then data
      if (!firstFrameEnd) firstFrameEnd = at;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}
