/*
 * Turns a family, size and weight into the pango description that text is laid out with, and reads
 * vertical metrics from the face. The description is built once in the constructor and lives as
 * long as the font. Metrics are loaded at the first call of ascender, descender or lineHeight and
 * kept, so fonts that are never measured skip that work.
 */
#include "platform/graphics/UIFont.h"

#include <pango/pangocairo.h>

#include <cstdio>
#include <mutex>

#include "platform/foundation/POSIXNumbers.h"
#include "platform/graphics/TextLayout.h"

const char* const UIFont::systemFamilyName = "WenQuanYi Micro Hei";

// A size that is zero, negative or NaN becomes 0.
UIFont::UIFont(std::string familyName, CGFloat pointSize, bool bold)
    : familyName_(std::move(familyName)), pointSize_(pointSize > 0 ? pointSize : 0), bold_(bold) {
  description_ = pango_font_description_new();
  // The requested family first, the system face for every glyph it lacks.
  std::string families = familyName_ == systemFamilyName ? familyName_ : familyName_ + "," + systemFamilyName;
  // Pango copies the family list, so the local string may go.
  pango_font_description_set_family(description_, families.c_str());
  pango_font_description_set_weight(description_, bold_ ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // Points are the drawing unit, so the size is absolute, not in typographic points.
  pango_font_description_set_absolute_size(description_, pointSize_ * PANGO_SCALE);
}

UIFont::~UIFont() { pango_font_description_free(description_); }

UIFontPtr UIFont::systemFontOfSize(CGFloat size) { return std::make_shared<UIFont>(systemFamilyName, size, false); }
UIFontPtr UIFont::boldSystemFontOfSize(CGFloat size) { return std::make_shared<UIFont>(systemFamilyName, size, true); }

// Everything from the first dash on is dropped from the family: "Helvetica-Bold" gives Helvetica
// in bold, "Helvetica-Light" gives Helvetica in normal weight.
UIFontPtr UIFont::fontWithName(const std::string& name, CGFloat size) {
  bool bold = name.find("Bold") != std::string::npos;
  std::string family = name;
  if (auto dash = family.find('-'); dash != std::string::npos) family.erase(dash);
  return std::make_shared<UIFont>(family, size, bold);
}

UIFontPtr UIFont::fontWithSize(CGFloat size) const { return std::make_shared<UIFont>(familyName_, size, bold_); }

std::string UIFont::fontName() const { return bold_ ? familyName_ + "-Bold" : familyName_; }

// Fills the mutable cache through the calling thread's unhinted context. Pango reports descent as
// a positive distance in its own units; it is divided by PANGO_SCALE and negated here.
void UIFont::loadMetrics() const {
  if (metricsLoaded_) return;
  PangoContext* context = TextLayout::sharedPangoContext();
  PangoFontMetrics* metrics = pango_context_get_metrics(context, description_, nullptr);
  ascender_ = CGFloat(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
  descender_ = -CGFloat(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
  pango_font_metrics_unref(metrics);
  metricsLoaded_ = true;
}

CGFloat UIFont::ascender() const {
  loadMetrics();
  return ascender_;
}
CGFloat UIFont::descender() const {
  loadMetrics();
  return descender_;
}
// Subtracting the negative descender adds it: 11 and -3 give 14.
CGFloat UIFont::lineHeight() const {
  loadMetrics();
  return ascender_ - descender_;
}

std::string UIFont::description() const {
  return "font-family: \"" + familyName_ + "\"; font-weight: " + (bold_ ? "bold" : "normal") + "; font-size: " +
         formatDoublePOSIX("%g", pointSize_) + "pt";
}

bool UIFont::isEqual(const NSObject* other) const {
  auto* font = dynamic_cast<const UIFont*>(other);
  return font && font->familyName_ == familyName_ && font->pointSize_ == pointSize_ && font->bold_ == bold_;
}
