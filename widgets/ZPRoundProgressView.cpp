/*
 * Setting the progress stores it and requests a redraw; drawRect later reads it to paint the
 * sector over the disc and its ring.
 */
#include "widgets/ZPRoundProgressView.h"

#include <cmath>

#include "platform/graphics/CGContext.h"

ZPRoundProgressView::ZPRoundProgressView() : ZPRoundProgressView(CGRectMake(0, 0, 37, 37)) {}

ZPRoundProgressView::ZPRoundProgressView(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIColor::clearColor());
  setOpaque(false);
}

void ZPRoundProgressView::setProgress(float progress) {
  progress_ = progress;
  setNeedsDisplay();
}

void ZPRoundProgressView::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGRect all = bounds();
  // The inset keeps the 2-point ring, which reaches 1 point beyond its path, inside the bounds.
  const CGRect circle = CGRectInset(all, 2, 2);

  CGContextSetRGBStrokeColor(context, 1, 1, 1, 1);
  CGContextSetRGBFillColor(context, 1, 1, 1, 0.1);
  CGContextSetLineWidth(context, 2);
  CGContextFillEllipseInRect(context, circle);
  CGContextStrokeEllipseInRect(context, circle);

  CGContextSetRGBFillColor(context, 1, 1, 1, 1);
  const CGPoint centre = CGPointMake(all.size.width / 2, all.size.height / 2);
  const CGFloat radius = (all.size.width - 4) / 2;
  const float quarterTurn = static_cast<float>(M_PI / 2);
  const float sweep = progress_ * 2.0f * static_cast<float>(M_PI);
  CGContextMoveToPoint(context, centre.x, centre.y);
  // Angle 0 points right, so the sector starts a quarter turn earlier, at the top; progress 0.25
  // sweeps a quarter turn and ends at three o'clock.
  CGContextAddArc(context, centre.x, centre.y, radius, -quarterTurn, -quarterTurn + sweep, 0);
  CGContextClosePath(context);
  CGContextFillPath(context);
}
