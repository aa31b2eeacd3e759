#pragma once
// Only the first picture of a GIF is ever shown, but the decoder reads and
// composes every frame of an animation, in time that grows faster than the
// file. This finds where the first frame's data ends, so that the decoder
// can be handed the file up to there and a trailer.

#include <cstddef>
#include <cstdint>
#include <optional>

// The length of the bytes that hold the header, the colour table, the
// blocks before the first image and that image's data, in time proportional
// to the file. The walk goes on, block by block, to the trailer, so that
// a file cut short anywhere is still refused: nothing when the bytes end
// before it or a block is malformed, or when the file holds no image.
std::optional<std::size_t> gifFirstFrameLength(const std::uint8_t* bytes, std::size_t length);
