/*
 * Draws a ring of spokes and turns it by moving a phase on a repeating timer. Starting, stopping
 * and moving between windows all lead to updateTimer, which keeps a timer exactly while the view
 * is animating and in a window. Each tick advances phase_ and asks for a redraw, and drawRect
 * derives the fading of the spokes from that phase.
 */
#include "platform/ui/UIActivityIndicatorView.h"

#include <cairo.h>

#include <cmath>

#include "platform/graphics/CGContext.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"

namespace {
constexpr int kSpokes = 12;
// Twelve steps of a twelfth of a second make one full turn per second.
constexpr double kStepInterval = 1.0 / 12;

CGSize sizeOfStyle(UIActivityIndicatorViewStyle style) {
  return style == UIActivityIndicatorViewStyleWhiteLarge ? CGSize{37, 37} : CGSize{20, 20};
}
}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView({CGPointZero, sizeOfStyle(style)}), style_(style) {
  setOpaque(false);
  // A new indicator is stopped and hidesWhenStopped_ starts true, so it begins hidden until
  // startAnimating.
  setHidden(true);
}

UIActivityIndicatorView::UIActivityIndicatorView(CGRect frame)
    : UIView(frame), style_(UIActivityIndicatorViewStyleWhite) {
  setOpaque(false);
  setHidden(true);
}

UIActivityIndicatorView::~UIActivityIndicatorView() {
  // The run loop was given the timer as well, so dropping timer_ alone would not be enough to stop
  // it.
  if (timer_) timer_->invalidate();
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
  style_ = style;
  setNeedsDisplay();
}

UIColorPtr UIActivityIndicatorView::color() const {
  if (color_) return color_;
  return style_ == UIActivityIndicatorViewStyleGray ? UIColor::grayColor() : UIColor::whiteColor();
}

void UIActivityIndicatorView::setColor(const UIColorPtr& color) {
  color_ = color;
  setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // While animating the view stays visible; the new setting is applied by the next stopAnimating.
  if (!animating_) setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
  if (animating_) return;
  animating_ = true;
  setHidden(false);
  updateTimer();
}

void UIActivityIndicatorView::stopAnimating() {
  if (!animating_) return;
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
  updateTimer();
  setNeedsDisplay();
}

void UIActivityIndicatorView::didMoveToWindow() { updateTimer(); }

// The spokes only need to turn while someone can see them.
void UIActivityIndicatorView::updateTimer() {
  bool wanted = animating_ && window() != nullptr;
  // Nothing to do when the timer already matches, which also prevents a second timer from being
  // added.
  if (wanted == (timer_ != nullptr)) return;
  if (!wanted) {
    timer_->invalidate();
    timer_.reset();
    return;
  }
  // Captured weakly so that the timer does not keep the view alive; the destructor could not
  // otherwise run while it spins.
  std::weak_ptr<UIActivityIndicatorView> weak = self<UIActivityIndicatorView>();
  timer_ = NSTimer::timerWithTimeInterval(kStepInterval, true, [weak](NSTimer*) {
    if (auto view = weak.lock()) {
      view->phase_ = (view->phase_ + 1) % kSpokes;
      view->setNeedsDisplay();
    }
  });
  NSRunLoop::mainRunLoop()->addTimer(timer_, NSRunLoopCommonModes);
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) const { return sizeOfStyle(style_); }

void UIActivityIndicatorView::drawRect(CGRect rect) {
  CGContextRef context = UIGraphicsGetCurrentContext();
  if (!context) return;
  cairo_t* cr = context->cairo();
  CGColor c = color()->CGColor();
  CGFloat radius = std::min(rect.size.width, rect.size.height) / 2;
  // For a 20 x 20 rect the radius is 10, so the spokes are 2 wide and run from 4.5 to 9 from the
  // centre; the round cap fills the last point.
  CGFloat inner = radius * 0.45, width = std::max<CGFloat>(2, radius * 0.2);
  cairo_save(cr);
  cairo_translate(cr, CGRectGetMidX(rect), CGRectGetMidY(rect));
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < kSpokes; ++i) {
    // The leading spoke is solid, the ones behind it fade.
    int age = (phase_ - i + kSpokes) % kSpokes;
    // The alpha falls evenly from 1 at age 0 to 0.25 at age 11. A stopped indicator shows all its
    // spokes at one half.
    double alpha = animating_ ? 1.0 - 0.75 * age / (kSpokes - 1) : 0.5;
    // The quarter turn back puts spoke 0 at the top; since y grows downwards, later spokes follow
    // clockwise, with spoke 3 pointing right.
    double angle = 2 * M_PI * i / kSpokes - M_PI / 2;
    cairo_move_to(cr, std::cos(angle) * inner, std::sin(angle) * inner);
    cairo_line_to(cr, std::cos(angle) * (radius - width / 2), std::sin(angle) * (radius - width / 2));
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}
