/*
 * Stores two spacing values and requests a redraw when either is set; the drawing override reads
 * neither.
 */
#include "Classes/WelkroCustomLabel.h"

WelkroCustomLabel::WelkroCustomLabel(CGRect frame) : UILabel(frame) {
  setCharacterSpacing(1.5);
  setLinesSpacing(4);
}

void WelkroCustomLabel::setCharacterSpacing(double spacing) {
  characterSpacing_ = spacing;
  setNeedsDisplay();
}

void WelkroCustomLabel::setLinesSpacing(std::int64_t spacing) {
  linesSpacing_ = spacing;
  setNeedsDisplay();
}

// UILabel's own drawing is not called, so no glyphs appear.
void WelkroCustomLabel::drawTextInRect(CGRect) { initAttributedString(); }

long WelkroCustomLabel::getAttributedStringHeightWidthValue(std::int32_t) {
  initAttributedString();
  return 1;
}
