/*
 * Works out the HUD's geometry in one pass, without touching a view. The box starts as the
 * indicator plus margins, then each text makes it taller and pushes the earlier items up so the
 * stack stays centred. Squaring and the minimum size come last and change only the box, not the
 * frames inside it.
 */
#include "widgets/ZPProgressHUDLayout.h"

#include <algorithm>
#include <cmath>

ZPProgressHUDLayout layoutProgressHUD(const ZPProgressHUDLayoutInput& in) {
  const CGFloat W = in.bounds.width;
  const CGFloat H = in.bounds.height;
  const CGFloat m = in.margin;
  const CGSize i = in.indicator;

  ZPProgressHUDLayout out;
  out.width = static_cast<float>(i.width + 2 * m);
  out.height = static_cast<float>(i.height + 2 * m);
  CGRect indicator{{std::floor((W - i.width) / 2) + in.xOffset, std::floor((H - i.height) / 2) + in.yOffset}, i};

  if (in.label) {
    // Four margins leave one on each side inside the box and one on each side outside it.
    const CGFloat lw = std::min(in.label->width, W - 4 * m);
    const CGFloat lh = in.label->height;
    if (out.width < lw + 2 * m) out.width = static_cast<float>(lw + 2 * m);
    out.height += static_cast<float>(lh + 4);
    // Half the added height goes above the centre: a 20-point label adds 24 to the box and lifts
    // the indicator by 12.
    indicator.origin.y -= std::floor(lh / 2 + 2);
    CGRect label{{std::floor((W - lw) / 2) + in.xOffset, std::floor(indicator.origin.y + i.height + 4)}, {lw, lh}};

    if (in.measureDetails) {
      const CGSize d = in.measureDetails({W - 4 * m, H - out.height - 2 * m});
      // Only the text width is compared here, not the width with margins.
      if (out.width < d.width) out.width = static_cast<float>(d.width + 2 * m);
      out.height += static_cast<float>(d.height + 4);
      const CGFloat shift = std::floor(d.height / 2 + 2);
      indicator.origin.y -= shift;
      label.origin.y -= shift;
      out.detailsFrame = CGRect{{std::floor((W - d.width) / 2) + in.xOffset, label.origin.y + lh + 4}, d};
    }
    out.labelFrame = label;
  }
  out.indicatorFrame = indicator;

  if (in.square) {
    const float side = std::max(out.width, out.height);
    // Each side grows only if it still fits, so the box may stay oblong.
    if (side <= W - 2 * m) out.width = side;
    if (side <= H - 2 * m) out.height = side;
  }
  if (out.width < in.minSize.width) out.width = static_cast<float>(in.minSize.width);
  if (out.height < in.minSize.height) out.height = static_cast<float>(in.minSize.height);
  return out;
}

CGRect progressHUDBoxRect(CGSize bounds, float width, float height, CGFloat xOffset, CGFloat yOffset) {
  return {{std::round((bounds.width - width) / 2) + xOffset, std::round((bounds.height - height) / 2) + yOffset},
          {width, height}};
}
