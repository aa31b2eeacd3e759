#pragma once
// Banner sizes: a size in points and flag bits, the named sizes, and the
// functions that compare, check, resolve and describe them.

#include <cstdint>
#include <string>

#include "platform/graphics/CGGeometry.h"

struct ORVAdSize {
  CGSize size;
  std::uint64_t flags;
};

enum ORVAdSizeFlags : std::uint64_t {
  kORVAdSizeFlagCustom = 1,
  kORVAdSizeFlagFullWidth = 2,
  kORVAdSizeFlagSkinny = 4,
  kORVAdSizeFlagLandscape = 8,
  kORVAdSizeFlagSmart = 16,
};

inline constexpr ORVAdSize kORVAdSizeInvalid{{-1, -1}, 0};
inline constexpr ORVAdSize kORVAdSizeBanner{{320, 50}, 0};
inline constexpr ORVAdSize kORVAdSizeLargeBanner{{320, 100}, 0};
inline constexpr ORVAdSize kORVAdSizeMediumRectangle{{300, 250}, 0};
inline constexpr ORVAdSize kORVAdSizeFullBanner{{468, 60}, 0};
inline constexpr ORVAdSize kORVAdSizeLeaderboard{{728, 90}, 0};
inline constexpr ORVAdSize kORVAdSizeSkyscraper{{120, 600}, 0};
inline constexpr ORVAdSize kORVAdSizeSmartBannerPortrait{{0, 0}, 18};
inline constexpr ORVAdSize kORVAdSizeSmartBannerLandscape{{0, 0}, 26};
inline constexpr ORVAdSize kORVAdSizeSmartBannerSkinnyPortrait{{0, 0}, 22};
inline constexpr ORVAdSize kORVAdSizeSmartBannerSkinnyLandscape{{0, 0}, 30};

// A standard size (or the invalid one) when the size matches one exactly;
// else a custom size.
ORVAdSize ORVAdSizeFromCGSize(CGSize size);
bool ORVAdSizesEqual(ORVAdSize a, ORVAdSize b);
// The size in points on this device (smart and full-width sizes follow the
// screen and the interface idiom); 0 x 0 for sizes that cannot be shown.
CGSize ORVAdSizeToCGSize(ORVAdSize adSize);
bool ORVAdSizeIsFullWidth(ORVAdSize adSize);
bool ORVAdSizeIsSmartBanner(ORVAdSize adSize);
bool ORVAdSizeIsValid(ORVAdSize adSize);
// The constant's name, or a description of a full-width, custom or other size.
std::string ORVAdSizeDescription(ORVAdSize adSize);
// "320x50" to 320 x 50 (only a lower-case x separates); unreadable text 0 x 0.
CGSize ORVAdSizeFromString(const std::string& text);
