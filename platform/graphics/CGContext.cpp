/*
 * Turns the drawing calls into cairo calls, adding what cairo lacks: separate fill and stroke
 * colours and a global alpha, kept in a stack of states beside cairo's own. Setters change the top
 * state or go straight to cairo. Path calls build up cairo's one current path, which a fill,
 * stroke or clip then consumes; the rectangle, ellipse and segment painting shortcuts first
 * discard any pending path. Drawing calls given a null context do nothing, so drawing with no
 * pushed context has no effect.
 */
#include "platform/graphics/CGContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

// Takes its own cairo reference, which the destructor drops. One state exists from the start and
// restore never removes it, so state() has an entry to return.
CGContext::CGContext(cairo_t* cairo) : cairo_(cairo_reference(cairo)), states_(1) {}

CGContext::~CGContext() { cairo_destroy(cairo_); }

// Both stacks grow together: line width, dash, operator, matrix and clip live in cairo's, colours
// and alpha in states_.
void CGContext::save() {
  cairo_save(cairo_);
  states_.push_back(states_.back());
}

void CGContext::restore() {
  // Unbalanced restores are ignored, as the drawing calls expect.
  if (states_.size() <= 1) return;
  cairo_restore(cairo_);
  states_.pop_back();
}

namespace {
void setSource(cairo_t* cr, CGColor color, CGFloat alpha) {
  // Set before each fill and stroke because cairo has one source for both. Alphas multiply: colour
  // alpha 0.5 under context alpha 0.5 paints at 0.25.
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * alpha);
}
}  // namespace

void CGContext::fill(bool evenOdd, bool preserve) {
  setSource(cairo_, state().fill, state().alpha);
  // Set each time, as the rule stays in cairo after an even-odd fill or clip.
  cairo_set_fill_rule(cairo_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  preserve ? cairo_fill_preserve(cairo_) : cairo_fill(cairo_);
}

void CGContext::stroke(bool preserve) {
  setSource(cairo_, state().stroke, state().alpha);
  preserve ? cairo_stroke_preserve(cairo_) : cairo_stroke(cairo_);
}

void CGContextSaveGState(CGContextRef c) { if (c) c->save(); }
void CGContextRestoreGState(CGContextRef c) { if (c) c->restore(); }

void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) { if (c) cairo_translate(c->cairo(), tx, ty); }
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy) {
  // A zero factor makes the matrix singular, which would put the cairo context in an error state
  // that stops later drawing.
  if (c && sx != 0 && sy != 0) cairo_scale(c->cairo(), sx, sy);
}
void CGContextRotateCTM(CGContextRef c, CGFloat angle) { if (c) cairo_rotate(c->cairo(), angle); }
void CGContextConcatCTM(CGContextRef c, CGAffineTransform t) {
  if (!c) return;
  cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;  // singular: cairo would fail the context
  // A successful inversion has overwritten m, so the matrix is built again.
  m = {t.a, t.b, t.c, t.d, t.tx, t.ty};
  cairo_transform(c->cairo(), &m);
}
CGAffineTransform CGContextGetCTM(CGContextRef c) {
  if (!c) return CGAffineTransformIdentity;
  cairo_matrix_t m;
  cairo_get_matrix(c->cairo(), &m);
  return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void CGContextSetFillColorWithColor(CGContextRef c, CGColor color) { if (c) c->state().fill = color; }
void CGContextSetStrokeColorWithColor(CGContextRef c, CGColor color) { if (c) c->state().stroke = color; }
void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
  CGContextSetFillColorWithColor(c, {r, g, b, a});
}
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
  CGContextSetStrokeColorWithColor(c, {r, g, b, a});
}
void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a) {
  CGContextSetFillColorWithColor(c, {gray, gray, gray, a});
}
void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a) {
  CGContextSetStrokeColorWithColor(c, {gray, gray, gray, a});
}
void CGContextSetAlpha(CGContextRef c, CGFloat alpha) { if (c) c->state().alpha = alpha; }

void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode) {
  if (!c) return;
  cairo_operator_t op = CAIRO_OPERATOR_OVER;
  switch (mode) {
    case kCGBlendModeNormal: op = CAIRO_OPERATOR_OVER; break;
    case kCGBlendModeMultiply: op = CAIRO_OPERATOR_MULTIPLY; break;
    case kCGBlendModeScreen: op = CAIRO_OPERATOR_SCREEN; break;
    case kCGBlendModeClear: op = CAIRO_OPERATOR_CLEAR; break;
    case kCGBlendModeCopy: op = CAIRO_OPERATOR_SOURCE; break;
  }
  cairo_set_operator(c->cairo(), op);
}

void CGContextSetLineWidth(CGContextRef c, CGFloat width) { if (c) cairo_set_line_width(c->cairo(), width); }
void CGContextSetLineCap(CGContextRef c, CGLineCap cap) {
  if (!c) return;
  // Indexed by the enum's value, so the order must follow CGLineCap.
  static const cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
  cairo_set_line_cap(c->cairo(), caps[cap]);
}
void CGContextSetLineJoin(CGContextRef c, CGLineJoin join) {
  if (!c) return;
  static const cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL};
  cairo_set_line_join(c->cairo(), joins[join]);
}
void CGContextSetMiterLimit(CGContextRef c, CGFloat limit) { if (c) cairo_set_miter_limit(c->cairo(), limit); }
void CGContextSetLineDash(CGContextRef c, CGFloat phase, const CGFloat* lengths, std::size_t count) {
  if (c) cairo_set_dash(c->cairo(), lengths, int(count), phase);
}

void CGContextBeginPath(CGContextRef c) { if (c) cairo_new_path(c->cairo()); }
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y) { if (c) cairo_move_to(c->cairo(), x, y); }
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y) { if (c) cairo_line_to(c->cairo(), x, y); }
void CGContextAddCurveToPoint(CGContextRef c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat x, CGFloat y) {
  if (c) cairo_curve_to(c->cairo(), x1, y1, x2, y2, x, y);
}
void CGContextAddQuadCurveToPoint(CGContextRef c, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y) {
  if (!c) return;
  double x0, y0;
  if (!cairo_has_current_point(c->cairo())) {
    cairo_move_to(c->cairo(), cpx, cpy);
  }
  cairo_get_current_point(c->cairo(), &x0, &y0);
  // Raises the quadratic to cairo's cubic: each cubic control point lies two thirds of the way
  // from an end point to the quadratic one. From (0, 0) by (3, 3) to (6, 0) they are (2, 2) and
  // (4, 2).
  cairo_curve_to(c->cairo(), x0 + 2.0 / 3 * (cpx - x0), y0 + 2.0 / 3 * (cpy - y0), x + 2.0 / 3 * (cpx - x),
                 y + 2.0 / 3 * (cpy - y), x, y);
}

void CGContextAddArc(CGContextRef c, CGFloat x, CGFloat y, CGFloat radius, CGFloat start, CGFloat end,
                     int clockwise) {
  if (!c) return;
  // With the y axis down, cairo's positive direction is the one the drawing
  // calls name by the clockwise flag 0.
  if (clockwise) {
    cairo_arc_negative(c->cairo(), x, y, radius, start, end);
  } else {
    cairo_arc(c->cairo(), x, y, radius, start, end);
  }
}

// Rounds the corner at p1 between the line from the current point and the line to p2. From (0, 0)
// with p1 (10, 0), p2 (10, 10) and radius 5, the angle is 90 degrees and the distance 5, so the
// tangent points are (5, 0) and (10, 5) and the centre is (5, 5); the path ends at (10, 5).
void CGContextAddArcToPoint(CGContextRef c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius) {
  if (!c) return;
  cairo_t* cr = c->cairo();
  double x0, y0;
  // The start then equals p1, so lu is 0 and the plain line below is taken.
  if (!cairo_has_current_point(cr)) cairo_move_to(cr, x1, y1);
  cairo_get_current_point(cr, &x0, &y0);
  // Tangent arc: the circle of the radius touching both lines (p0-p1, p1-p2).
  double ux = x0 - x1, uy = y0 - y1, vx = x2 - x1, vy = y2 - y1;
  double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  double cross = ux * vy - uy * vx;
  // No tangent circle fits when points coincide, the lines are parallel or the radius isn't
  // positive, so the corner stays sharp.
  if (lu == 0 || lv == 0 || cross == 0 || radius <= 0) {
    cairo_line_to(cr, x1, y1);
    return;
  }
  ux /= lu; uy /= lu; vx /= lv; vy /= lv;
  // Rounding can push the dot product just past 1, where acos gives NaN.
  double angle = std::acos(std::clamp(ux * vx + uy * vy, -1.0, 1.0));
  double distance = radius / std::tan(angle / 2);
  double t1x = x1 + ux * distance, t1y = y1 + uy * distance;
  double t2x = x1 + vx * distance, t2y = y1 + vy * distance;
  double bx = ux + vx, by = uy + vy, lb = std::hypot(bx, by);
  double centreDistance = radius / std::sin(angle / 2);
  double cx = x1 + bx / lb * centreDistance, cy = y1 + by / lb * centreDistance;
  double a1 = std::atan2(t1y - cy, t1x - cx), a2 = std::atan2(t2y - cy, t2x - cx);
  cairo_line_to(cr, t1x, t1y);
  // The sign of cross tells which way the path turns; the example gives -100, so its arc runs with
  // increasing angles from -90 to 0 degrees.
  if (cross > 0) {
    cairo_arc_negative(cr, cx, cy, radius, a1, a2);
  } else {
    cairo_arc(cr, cx, cy, radius, a1, a2);
  }
}

void CGContextAddRect(CGContextRef c, CGRect r) {
  if (c) cairo_rectangle(c->cairo(), r.origin.x, r.origin.y, r.size.width, r.size.height);
}

void CGContextAddEllipseInRect(CGContextRef c, CGRect r) {
  // A zero side would make the scale below singular.
  if (!c || r.size.width == 0 || r.size.height == 0) return;
  cairo_t* cr = c->cairo();
  // A scaled unit circle forms the ellipse. The path survives the restore, which brings the old
  // matrix back so that a later stroke has an even width.
  cairo_save(cr);
  cairo_translate(cr, CGRectGetMidX(r), CGRectGetMidY(r));
  cairo_scale(cr, r.size.width / 2, r.size.height / 2);
  // Without this a line would join the previous current point to the ellipse.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

void CGContextClosePath(CGContextRef c) { if (c) cairo_close_path(c->cairo()); }

bool CGContextIsPathEmpty(CGContextRef c) {
  if (!c) return true;
  cairo_path_t* path = cairo_copy_path(c->cairo());
  bool empty = path->num_data == 0;
  cairo_path_destroy(path);
  return empty;
}

CGPoint CGContextGetPathCurrentPoint(CGContextRef c) {
  if (!c || !cairo_has_current_point(c->cairo())) return CGPointZero;
  double x, y;
  cairo_get_current_point(c->cairo(), &x, &y);
  return {x, y};
}

void CGContextFillPath(CGContextRef c) { if (c) c->fill(false, false); }
void CGContextEOFillPath(CGContextRef c) { if (c) c->fill(true, false); }
void CGContextStrokePath(CGContextRef c) { if (c) c->stroke(false); }

void CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode) {
  if (!c) return;
  switch (mode) {
    case kCGPathFill: c->fill(false, false); break;
    case kCGPathEOFill: c->fill(true, false); break;
    case kCGPathStroke: c->stroke(false); break;
    // The fill must preserve the path for the stroke, which paints over the fill's edge and then
    // clears the path.
    case kCGPathFillStroke: c->fill(false, true); c->stroke(false); break;
    case kCGPathEOFillStroke: c->fill(true, true); c->stroke(false); break;
  }
}

void CGContextFillRect(CGContextRef c, CGRect rect) {
  if (!c) return;
  cairo_new_path(c->cairo());
  CGContextAddRect(c, rect);
  c->fill(false, false);
}

void CGContextFillRects(CGContextRef c, const CGRect* rects, std::size_t count) {
  if (!c) return;
  cairo_new_path(c->cairo());
  // The rectangles share one fill, so where two with positive sizes overlap a translucent colour
  // is laid down once.
  for (std::size_t i = 0; i < count; ++i) CGContextAddRect(c, rects[i]);
  c->fill(false, false);
}

void CGContextStrokeRect(CGContextRef c, CGRect rect) {
  if (!c) return;
  cairo_new_path(c->cairo());
  CGContextAddRect(c, rect);
  c->stroke(false);
}

void CGContextStrokeRectWithWidth(CGContextRef c, CGRect rect, CGFloat width) {
  if (!c) return;
  cairo_save(c->cairo());
  cairo_set_line_width(c->cairo(), width);
  CGContextStrokeRect(c, rect);
  cairo_restore(c->cairo());
}

void CGContextClearRect(CGContextRef c, CGRect rect) {
  if (!c) return;
  cairo_t* cr = c->cairo();
  // The clear operator must not leak into later drawing; the clip still limits what is cleared.
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_new_path(cr);
  cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  cairo_fill(cr);
  cairo_restore(cr);
}

void CGContextFillEllipseInRect(CGContextRef c, CGRect rect) {
  if (!c) return;
  cairo_new_path(c->cairo());
  CGContextAddEllipseInRect(c, rect);
  c->fill(false, false);
}

void CGContextStrokeEllipseInRect(CGContextRef c, CGRect rect) {
  if (!c) return;
  cairo_new_path(c->cairo());
  CGContextAddEllipseInRect(c, rect);
  c->stroke(false);
}

void CGContextStrokeLineSegments(CGContextRef c, const CGPoint* points, std::size_t count) {
  if (!c) return;
  cairo_new_path(c->cairo());
  // Points go in pairs and an odd last one is ignored: 5 points give 2 lines. With a count of 0,
  // testing against count - 1 would wrap around.
  for (std::size_t i = 0; i + 1 < count; i += 2) {
    cairo_move_to(c->cairo(), points[i].x, points[i].y);
    cairo_line_to(c->cairo(), points[i + 1].x, points[i + 1].y);
  }
  c->stroke(false);
}

void CGContextClip(CGContextRef c) {
  if (!c) return;
  // cairo_clip uses the current fill rule, which an earlier even-odd fill may have left. The new
  // clip intersects the existing one, so it stays narrowed until a saved state is restored.
  cairo_set_fill_rule(c->cairo(), CAIRO_FILL_RULE_WINDING);
  cairo_clip(c->cairo());
}
void CGContextEOClip(CGContextRef c) {
  if (!c) return;
  cairo_set_fill_rule(c->cairo(), CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(c->cairo());
}
void CGContextClipToRect(CGContextRef c, CGRect rect) {
  if (!c) return;
  cairo_new_path(c->cairo());
  CGContextAddRect(c, rect);
  CGContextClip(c);
}
CGRect CGContextGetClipBoundingBox(CGContextRef c) {
  if (!c) return CGRectNull;
  double x1, y1, x2, y2;
  // Extents are in user space, so they depend on the current matrix.
  cairo_clip_extents(c->cairo(), &x1, &y1, &x2, &y2);
  return {{x1, y1}, {x2 - x1, y2 - y1}};
}

namespace {
std::vector<CGContextRef>& contextStack() {
  // Each thread has its own stack. It holds plain pointers, so a context must outlive its time on
  // it.
  static thread_local std::vector<CGContextRef> stack;
  return stack;
}
}  // namespace

CGContextRef UIGraphicsGetCurrentContext() { return contextStack().empty() ? nullptr : contextStack().back(); }
void UIGraphicsPushContext(CGContextRef context) { contextStack().push_back(context); }
void UIGraphicsPopContext() {
  if (!contextStack().empty()) contextStack().pop_back();
}

void UIRectFill(CGRect rect) { CGContextFillRect(UIGraphicsGetCurrentContext(), rect); }
void UIRectFrame(CGRect rect) { CGContextStrokeRect(UIGraphicsGetCurrentContext(), rect); }
