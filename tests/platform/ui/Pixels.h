#pragma once
// An opaque pixel of the given red, green and blue, as snapshots hold it.
#include <cstdint>

#include "platform/graphics/RGBABitmap.h"

inline RGBAPixel rgb(int r, int g, int b) { return {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 255}; }
