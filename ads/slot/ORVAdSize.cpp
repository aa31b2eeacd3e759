/*
 * Compares, resolves, checks, describes and parses banner sizes. A size is a width, a height and
 * flag bits, and equality is exact on all three, so the same points with different flags are
 * different sizes. Standard sizes have no flags and stand for their own points; full-width sizes
 * are worked out from the main screen and the interface idiom at the time of the call.
 */
#include "ads/slot/ORVAdSize.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/foundation/NSFormat.h"
#include "platform/foundation/POSIXNumbers.h"
#include "platform/foundation/UIDevice.h"
#include "platform/ui/UIScreen.h"

namespace {

// The invalid size must stay first: isStandardSize starts one past it, while ORVAdSizeFromCGSize
// searches the whole array.
const std::array<const ORVAdSize*, 7> kStandardSizes = {&kORVAdSizeInvalid,       &kORVAdSizeBanner,
                                                        &kORVAdSizeLargeBanner,   &kORVAdSizeMediumRectangle,
                                                        &kORVAdSizeFullBanner,    &kORVAdSizeLeaderboard,
                                                        &kORVAdSizeSkyscraper};

const std::array<std::pair<const ORVAdSize*, const char*>, 11> kSizeNames = {{
    {&kORVAdSizeBanner, "kORVAdSizeBanner"},
    {&kORVAdSizeLargeBanner, "kORVAdSizeLargeBanner"},
    {&kORVAdSizeMediumRectangle, "kORVAdSizeMediumRectangle"},
    {&kORVAdSizeFullBanner, "kORVAdSizeFullBanner"},
    {&kORVAdSizeLeaderboard, "kORVAdSizeLeaderboard"},
    {&kORVAdSizeSkyscraper, "kORVAdSizeSkyscraper"},
    {&kORVAdSizeSmartBannerSkinnyPortrait, "kORVAdSizeSmartBannerSkinnyPortrait"},
    {&kORVAdSizeSmartBannerSkinnyLandscape, "kORVAdSizeSmartBannerSkinnyLandscape"},
    {&kORVAdSizeSmartBannerPortrait, "kORVAdSizeSmartBannerPortrait"},
    {&kORVAdSizeSmartBannerLandscape, "kORVAdSizeSmartBannerLandscape"},
    {&kORVAdSizeInvalid, "kORVAdSizeInvalid"},
}};

bool isStandardSize(ORVAdSize adSize) {
  return std::any_of(kStandardSizes.begin() + 1, kStandardSizes.end(),
                     [&](const ORVAdSize* standard) { return ORVAdSizesEqual(*standard, adSize); });
}

}  // namespace

// 320 x 50 gives the banner constant with flags 0, 320 x 51 gives a custom size with flags 1, and
// -1 x -1 gives the invalid constant.
ORVAdSize ORVAdSizeFromCGSize(CGSize size) {
  for (const ORVAdSize* standard : kStandardSizes) {
    if (standard->size.width == size.width && standard->size.height == size.height) return *standard;
  }
  return {size, kORVAdSizeFlagCustom};
}

bool ORVAdSizesEqual(ORVAdSize a, ORVAdSize b) {
  return a.size.width == b.size.width && a.size.height == b.size.height && a.flags == b.flags;
}

bool ORVAdSizeIsFullWidth(ORVAdSize adSize) { return adSize.flags & kORVAdSizeFlagFullWidth; }

bool ORVAdSizeIsSmartBanner(ORVAdSize adSize) { return adSize.flags & kORVAdSizeFlagSmart; }

CGSize ORVAdSizeToCGSize(ORVAdSize adSize) {
  if (isStandardSize(adSize)) return adSize.size;
  bool custom = adSize.flags & kORVAdSizeFlagCustom;
  // Without the full-width bit only a custom size has points of its own; the invalid size and
  // unknown flagless sizes end as 0 x 0.
  if (!ORVAdSizeIsFullWidth(adSize)) return custom ? adSize.size : CGSizeZero;
  bool landscape = adSize.flags & kORVAdSizeFlagLandscape;
  CGRect bounds = UIScreen::mainScreen()->bounds();
  CGFloat width = 0, height = 0;
  switch (UIDevice::currentDevice()->userInterfaceIdiom()) {
    case UIUserInterfaceIdiomPhone:
      // Landscape uses the height of the bounds as its width. With bounds of 320 x 568, flags 18
      // give 320 x 50 and flags 26 give 568 x 32.
      width = landscape ? bounds.size.height : bounds.size.width;
      height = landscape ? 32 : 50;
      break;
    case UIUserInterfaceIdiomPad:
      width = landscape ? bounds.size.height : bounds.size.width;
      // On a pad the height depends on the skinny bit and not on orientation: flags 22 and 30 give
      // 66, flags 18 and 26 give 90.
      height = (adSize.flags & kORVAdSizeFlagSkinny) ? 66 : 90;
      break;
    default:
      break;
  }
  if (ORVAdSizeIsSmartBanner(adSize)) return CGSizeMake(width, height);
  // A full-width custom size keeps its own height: height 100 with flags 3 on bounds 320 wide
  // gives 320 x 100.
  if (custom) return CGSizeMake(width, adSize.size.height);
  return CGSizeZero;
}

bool ORVAdSizeIsValid(ORVAdSize adSize) {
  if (adSize.flags & kORVAdSizeFlagCustom) {
    CGRect bounds = UIScreen::mainScreen()->bounds();
    // Both sides are held against the longer screen side, whatever the orientation. With bounds of
    // 320 x 568, a custom 400 x 100 passes and 600 x 50 does not. Standard sizes skip this limit.
    CGFloat longer = std::max(bounds.size.width, bounds.size.height);
    if (std::fabs(adSize.size.width) <= longer && std::fabs(adSize.size.height) <= longer) return true;
  }
  if (isStandardSize(adSize)) return true;
  // These are the flags of the four smart constants: 18 is smart plus full width (16 + 2), 22 adds
  // skinny, 26 adds landscape and 30 adds both.
  bool smartFlags = adSize.flags == 18 || adSize.flags == 22 || adSize.flags == 26 || adSize.flags == 30;
  return adSize.size.width == 0 && adSize.size.height == 0 && smartFlags;
}

std::string ORVAdSizeDescription(ORVAdSize adSize) {
  // Names are tried first because the smart constants also carry the full-width bit and would
  // otherwise be described by height alone.
  for (const auto& [constant, name] : kSizeNames) {
    if (ORVAdSizesEqual(*constant, adSize)) return name;
  }
  if (ORVAdSizeIsFullWidth(adSize)) return stringWithFormat("Full width ORVAdSize with height: %f", adSize.size.height);
  if (adSize.flags & kORVAdSizeFlagCustom) {
    return stringWithFormat("Custom ORVAdSize: %@", NSStringFromCGSize(adSize.size));
  }
  return stringWithFormat("ORVAdSize: %@, %lx", NSStringFromCGSize(adSize.size), adSize.flags);
}

namespace {

// One whole decimal number, blanks around it allowed.
bool readNumber(std::string_view text, CGFloat* value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Refuses text whose first character cannot begin a decimal number, such as a tab or the "i" of
  // "inf", before it is converted.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-' ||
                        text.front() == '+' || text.front() == '.')) {
    return false;
  }
  // The view is a slice of a longer string with no terminator of its own, so the conversion needs
  // a copy that ends where the number ends.
  std::string copy(text);
  char* end = nullptr;
  *value = strtodPOSIX(copy.c_str(), &end);
  // The whole text must be used up, so "50pt" fails.
  return end == copy.c_str() + copy.size();
}

}  // namespace

CGSize ORVAdSizeFromString(const std::string& text) {
  // Only the lower-case "x" separates the two numbers.
  std::size_t separator = text.find('x');
  // Exactly one "x" is required: "320X50" and "1x2x3" both give 0 x 0, while "320 x 50" is read,
  // since readNumber trims the blanks.
  if (separator == std::string::npos || text.find('x', separator + 1) != std::string::npos) return CGSizeZero;
  CGFloat width = 0, height = 0;
  if (!readNumber(std::string_view(text).substr(0, separator), &width) ||
      !readNumber(std::string_view(text).substr(separator + 1), &height)) {
    return CGSizeZero;
  }
  return CGSizeMake(width, height);
}
