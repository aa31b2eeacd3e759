#pragma once
// Where a view lies on the screen and whether any of it can be seen, and
// bitmap snapshots of views. Main thread only.

#include <memory>
#include <optional>

#include "platform/foundation/NSDictionary.h"
#include "platform/graphics/RGBABitmap.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"

class ORVViewUtilities {
 public:
  // "x", "y", "width", "height" (single-precision numbers) of the view in
  // screen coordinates and "visible"; nothing for a view without superview
  // or window.
  static std::shared_ptr<NSDictionary> positionOfView(const UIView* view, const UIScreen& screen);
};

// The view drawn at one pixel per point; nothing for a view of zero size.
std::optional<RGBABitmap> orv_render(UIView& view);
