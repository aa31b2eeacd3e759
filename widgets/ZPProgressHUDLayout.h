#pragma once
// Where the progress HUD puts its box, indicator and texts inside its
// bounds. Kept apart from the view so the figures can be checked alone.

#include <functional>
#include <optional>

#include "platform/graphics/CGGeometry.h"

struct ZPProgressHUDLayoutInput {
  CGSize bounds;
  CGFloat margin = 20;
  CGSize indicator;  // zero when there is no indicator
  CGFloat xOffset = 0;
  CGFloat yOffset = 0;
  // The one-line size of the main text, when there is one.
  std::optional<CGSize> label;
  // Measures the details text wrapped within the given box; empty when there
  // is no details text.
  std::function<CGSize(CGSize)> measureDetails;
  bool square = false;
  CGSize minSize;
};

struct ZPProgressHUDLayout {
  float width = 0;  // the box
  float height = 0;
  CGRect indicatorFrame;
  std::optional<CGRect> labelFrame;
  std::optional<CGRect> detailsFrame;
};

ZPProgressHUDLayout layoutProgressHUD(const ZPProgressHUDLayoutInput& in);

// The box rectangle that the HUD draws for a layout (centred, rounded half
// away from zero, then offset).
CGRect progressHUDBoxRect(CGSize bounds, float width, float height, CGFloat xOffset, CGFloat yOffset);
