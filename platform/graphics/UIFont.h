#pragma once
// Fonts of the screen layer. Every font is drawn with the CJK-capable face
// the system installs, so Chinese and Latin texts render and measure alike;
// a font is a family, a size in points and a weight.

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSObject.h"

typedef struct _PangoFontDescription PangoFontDescription;

class UIFont;
using UIFontPtr = std::shared_ptr<UIFont>;

class UIFont : public NSObject {
 public:
  // The family every system font uses.
  static const char* const systemFamilyName;

  UIFont(std::string familyName, CGFloat pointSize, bool bold);
  ~UIFont() override;

  static UIFontPtr systemFontOfSize(CGFloat pointSize);
  static UIFontPtr boldSystemFontOfSize(CGFloat pointSize);
  // A name containing "Bold" gives the bold weight; unknown families fall
  // back to the system family when drawn.
  static UIFontPtr fontWithName(const std::string& name, CGFloat pointSize);
  // The size labels and buttons use when none is given.
  static CGFloat systemFontSize() { return 14; }
  static CGFloat labelFontSize() { return 17; }
  static CGFloat buttonFontSize() { return 18; }

  UIFontPtr fontWithSize(CGFloat pointSize) const;

  const std::string& familyName() const { return familyName_; }
  std::string fontName() const;
  CGFloat pointSize() const { return pointSize_; }
  bool isBold() const { return bold_; }
  // Vertical metrics in points, from the face itself.
  CGFloat ascender() const;
  // Negative: below the baseline.
  CGFloat descender() const;
  CGFloat lineHeight() const;

  // The description pango lays text out with; owned by the font.
  const PangoFontDescription* pangoDescription() const { return description_; }

  NS_DECLARE_CLASS(UIFont)
  std::string description() const override;
  bool isEqual(const NSObject* other) const override;

 private:
  void loadMetrics() const;

  std::string familyName_;
  CGFloat pointSize_;
  bool bold_;
  PangoFontDescription* description_;
  mutable bool metricsLoaded_ = false;
  mutable CGFloat ascender_ = 0, descender_ = 0;
};
