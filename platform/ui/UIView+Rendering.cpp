// Drawing a view tree: each view is placed by its centre, transform and
// bounds, faded by its alpha and optionally clipped, then draws its
// background, its own content and its subviews, back to front.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGContext.h"
#include "platform/ui/UIView.h"

namespace {

void addRoundedRect(cairo_t* cr, CGRect r, CGFloat radius) {
  // Corners can't be larger than half the shorter side: a 100 by 20 rectangle with radius 30 gets
  // 10, which makes its ends half circles.
  radius = std::min({radius, r.size.width / 2, r.size.height / 2});
  if (radius <= 0) {
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    return;
  }
  double minX = CGRectGetMinX(r), minY = CGRectGetMinY(r), maxX = CGRectGetMaxX(r), maxY = CGRectGetMaxY(r);
  // Without a fresh sub-path, the first arc would be joined by a line to whatever point was
  // current. The arcs then run clockwise from the top right, and cairo draws the straight edges
  // between them.
  cairo_new_sub_path(cr);
  cairo_arc(cr, maxX - radius, minY + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, maxX - radius, maxY - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, minX + radius, maxY - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, minX + radius, minY + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

}  // namespace

void UIView::renderInContext(CGContext* context) {
  if (!context) return;
  Presentation shown = presentation();
  context->save();
  // Only the bounds origin is undone here; the view's own centre, transform, alpha and hidden flag
  // play no part.
  cairo_translate(context->cairo(), -shown.bounds.origin.x, -shown.bounds.origin.y);
  renderContents(context, shown);
  context->restore();
}

void UIView::renderSubtree(CGContext* context) {
  Presentation shown = presentation();
  if (hidden_ || shown.alpha <= 0) return;
  cairo_t* cr = context->cairo();
  context->save();
  const CGAffineTransform& t = shown.transform;
  cairo_translate(cr, shown.center.x, shown.center.y);
  cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
  cairo_matrix_t inverse = m;
  // The inverse is only a test. Applying a singular matrix would put the cairo context into an
  // error state that stops all later drawing.
  if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) {  // scaled to nothing: nothing to see
    context->restore();
    return;
  }
  cairo_transform(cr, &m);
  // Moves the middle of the bounds to the origin, so the transform acts about the centre. Bounds
  // of {0, 100, 200, 50} shift by (-100, -125).
  cairo_translate(cr, -shown.bounds.size.width / 2 - shown.bounds.origin.x,
                  -shown.bounds.size.height / 2 - shown.bounds.origin.y);
  bool faded = shown.alpha < 1;
  // The whole subtree is drawn into a group and faded once; fading each piece separately would let
  // backgrounds show through overlapping subviews.
  if (faded) cairo_push_group(cr);
  renderContents(context, shown);
  if (faded) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, shown.alpha);
  }
  context->restore();
}

void UIView::renderContents(CGContext* context, const Presentation& shown) {
  cairo_t* cr = context->cairo();
  context->save();
  // The clip lasts until the final restore, so it also cuts the subviews.
  if (clipsToBounds_) {
    cairo_new_path(cr);
    addRoundedRect(cr, shown.bounds, cornerRadius_);
    cairo_clip(cr);
  }
  if (shown.backgroundColor && shown.backgroundColor->alpha() > 0) {
    CGColor c = shown.backgroundColor->CGColor();
    cairo_new_path(cr);
    addRoundedRect(cr, shown.bounds, cornerRadius_);
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    cairo_fill(cr);
  }
  // This inner save keeps colours, transforms or clips set by drawRect from reaching the subviews.
  context->save();
  cairo_new_path(cr);
  UIGraphicsPushContext(context);
  drawRect(shown.bounds);
  UIGraphicsPopContext();
  context->restore();
  // Iterates over a copy, so a change to the list during drawing can't invalidate the loop.
  auto subviews = subviews_;
  for (auto& subview : subviews) subview->renderSubtree(context);
  context->restore();
}
