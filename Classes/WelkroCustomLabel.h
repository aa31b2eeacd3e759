#pragma once
// A label with settings for the spacing between its characters and between
// its lines. It lays out no spaced text, so it draws only its background:
// whatever text it holds shows no glyphs.

#include <cstdint>

#include "platform/ui/UILabel.h"

class WelkroCustomLabel : public UILabel {
 public:
  // Made in code: 1.5 points between characters and 4 between lines. A
  // label from an interface file starts from 0 and 0.
  explicit WelkroCustomLabel(CGRect frame);
  WelkroCustomLabel() = default;
  NS_DECLARE_CLASS(WelkroCustomLabel)

  double characterSpacing() const { return characterSpacing_; }
  void setCharacterSpacing(double spacing);
  std::int64_t linesSpacing() const { return linesSpacing_; }
  void setLinesSpacing(std::int64_t spacing);

  // The spaced text would be built here; nothing is built.
  void initAttributedString() {}
  // Draws nothing.
  void drawTextInRect(CGRect rect) override;
  // 1, whatever the value.
  long getAttributedStringHeightWidthValue(std::int32_t value);

 private:
  double characterSpacing_ = 0;
  std::int64_t linesSpacing_ = 0;
};
