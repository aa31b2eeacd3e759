#include "platform/graphics/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGContext.h"
#include "platform/foundation/NSNumber.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"

namespace {

// About a screenful of text and more: the first try of a bounded layout.
constexpr std::size_t kFirstBoundedLayoutBytes = 16 * 1024;

struct ContextHolder {
  PangoContext* context = nullptr;
  ~ContextHolder() {
    if (context) g_object_unref(context);
  }
};

bool truncates(NSLineBreakMode mode) {
  return mode == NSLineBreakByTruncatingHead || mode == NSLineBreakByTruncatingTail ||
         mode == NSLineBreakByTruncatingMiddle;
}

std::uint16_t channel(double value) { return std::uint16_t(std::lround(std::clamp(value, 0.0, 1.0) * 65535)); }

void insertAttribute(PangoAttrList* list, PangoAttribute* attribute, std::size_t start, std::size_t end) {
  attribute->start_index = guint(start);
  attribute->end_index = guint(end);
  pango_attr_list_insert(list, attribute);
}

PangoAttrList* attributesFor(const NSAttributedString& text) {
  PangoAttrList* list = pango_attr_list_new();
  const std::string& utf8 = text.string().str();
  UIFontPtr fallbackFont = defaultTextFont();
  for (const auto& run : text.runs()) {
    std::size_t start = utf8OffsetOfUtf16Index(utf8, run.range.location);
    std::size_t end = utf8OffsetOfUtf16Index(utf8, run.range.end());
    auto font = as<UIFont>(run.attributes->objectForKey(NSFontAttributeName));
    if (!font) font = fallbackFont;
    insertAttribute(list, pango_attr_font_desc_new(font->pangoDescription()), start, end);
    auto color = as<UIColor>(run.attributes->objectForKey(NSForegroundColorAttributeName));
    CGColor c = color ? color->CGColor() : CGColor{0, 0, 0, 1};
    insertAttribute(list, pango_attr_foreground_new(channel(c.red), channel(c.green), channel(c.blue)), start, end);
    insertAttribute(list, pango_attr_foreground_alpha_new(std::max<std::uint16_t>(1, channel(c.alpha))), start, end);
    if (auto background = as<UIColor>(run.attributes->objectForKey(NSBackgroundColorAttributeName))) {
      CGColor b = background->CGColor();
      insertAttribute(list, pango_attr_background_new(channel(b.red), channel(b.green), channel(b.blue)), start, end);
      insertAttribute(list, pango_attr_background_alpha_new(std::max<std::uint16_t>(1, channel(b.alpha))), start,
                      end);
    }
    if (auto kern = as<NSNumber>(run.attributes->objectForKey(NSKernAttributeName))) {
      insertAttribute(list, pango_attr_letter_spacing_new(int(kern->doubleValue() * PANGO_SCALE)), start, end);
    }
    if (auto underline = as<NSNumber>(run.attributes->objectForKey(NSUnderlineStyleAttributeName));
        underline && underline->intValue() != 0) {
      insertAttribute(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
    }
  }
  return list;
}

bool startsParagraphDelimiter(std::string_view utf8, std::size_t at) {
  return utf8[at] == '\n' || utf8[at] == '\r' || utf8.substr(at, 3) == "\xE2\x80\xA9";
}

// Where a layout of about the first `wanted` bytes of the text ends: at the
// end of the paragraph there, before its delimiter, so that the paragraphs
// laid out break into the same lines as in the whole text. A paragraph that
// runs on for as long again is cut inside, at a character, when allowed:
// then only its last line laid out may differ from the whole text's.
struct LayoutCut {
  std::size_t length;
  bool insideParagraph;
};

LayoutCut layoutCutNear(std::string_view utf8, std::size_t wanted, bool mayCutParagraph) {
  if (wanted >= utf8.size()) return {utf8.size(), false};
  std::size_t at = wanted;
  while (at > 0 && utf8[at - 1] == '\r' && utf8[at] == '\n') --at;
  const std::size_t farthest = mayCutParagraph ? std::min(utf8.size(), at + wanted) : utf8.size();
  for (std::size_t end = at; end < farthest; ++end) {
    if (startsParagraphDelimiter(utf8, end)) return {end, false};
  }
  if (farthest == utf8.size()) return {utf8.size(), false};
  while (at > 0 && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) --at;
  return {at, true};
}

}  // namespace

std::shared_ptr<UIFont> defaultTextFont() { return UIFont::systemFontOfSize(12); }

PangoContext* TextLayout::sharedPangoContext() {
  static thread_local ContextHolder holder;
  if (!holder.context) {
    holder.context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(holder.context, options);
    cairo_font_options_destroy(options);
  }
  return holder.context;
}

TextLayout::TextLayout(const NSAttributedString& text, const Options& options) {
  empty_ = text.length() == 0;
  if (empty_) return;
  auto style = as<NSParagraphStyle>(text.attributeAtIndex(NSParagraphStyleAttributeName, 0));
  if (!style) style = NSParagraphStyle::defaultParagraphStyle();
  NSLineBreakMode mode = options.lineBreakMode.value_or(style->lineBreakMode());
  alignment_ = options.alignment.value_or(style->alignment());
  // The engine takes no NUL within its text: a blank of the same length
  // keeps the rest of the text and every attribute's place.
  std::string utf8 = text.string().str();
  std::replace(utf8.begin(), utf8.end(), '\0', ' ');
  PangoAttrList* attributes = attributesFor(text);

  // The engine's time grows with the square of the paragraphs it is given.
  // In a bounded box only the first lines can show: the text is laid out
  // in part, more of it each time until a line falls outside the box or the
  // engine leaves text out. A truncated paragraph's last line shows its
  // end, so truncating layouts are only cut between paragraphs.
  const bool bounded = options.maxHeight > 0 || options.maxLines > 0;
  std::size_t wanted = bounded ? kFirstBoundedLayoutBytes : utf8.size();
  for (;;) {
    const LayoutCut cut = layoutCutNear(utf8, wanted, !truncates(mode));
    layout_ = pango_layout_new(sharedPangoContext());
    pango_layout_set_text(layout_, utf8.data(), int(cut.length));
    pango_layout_set_attributes(layout_, attributes);
    applyOptions(*style, mode, options);
    const KeptLines kept = keepLinesThatFit(options, cut.length);
    const bool keptLinesAreWhole = kept.leftOutLine && !(cut.insideParagraph && kept.leftOutLineIsLast);
    if (cut.length == utf8.size() || keptLinesAreWhole || kept.textLeftOut) break;
    g_object_unref(layout_);
    keptLines_ = 0;
    wanted = std::max(wanted, cut.length) * 4;
  }
  pango_attr_list_unref(attributes);
}

void TextLayout::applyOptions(const NSParagraphStyle& style, NSLineBreakMode mode, const Options& options) {
  pango_layout_set_spacing(layout_, int(style.lineSpacing() * PANGO_SCALE));
  pango_layout_set_indent(layout_, int(style.firstLineHeadIndent() * PANGO_SCALE));

  bool singleLine = options.maxLines == 1;
  if (options.width > 0 && (!singleLine || truncates(mode))) {
    pango_layout_set_width(layout_, int(options.width * PANGO_SCALE));
  }
  pango_layout_set_wrap(layout_, mode == NSLineBreakByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  if (truncates(mode) && options.width > 0) {
    static const PangoEllipsizeMode modes[] = {PANGO_ELLIPSIZE_START, PANGO_ELLIPSIZE_END, PANGO_ELLIPSIZE_MIDDLE};
    pango_layout_set_ellipsize(layout_, modes[mode - NSLineBreakByTruncatingHead]);
    if (options.maxLines > 0) {
      pango_layout_set_height(layout_, -options.maxLines);
    } else if (options.maxHeight > 0) {
      pango_layout_set_height(layout_, int(options.maxHeight * PANGO_SCALE));
    } else {
      pango_layout_set_height(layout_, -1);  // one line per paragraph
      if (!singleLine) pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_NONE);
    }
  }
}

TextLayout::KeptLines TextLayout::keepLinesThatFit(const Options& options, std::size_t length) {
  // Keep the lines the limits allow: at least one.
  KeptLines kept;
  PangoLayoutIter* iter = pango_layout_get_iter(layout_);
  CGFloat widest = 0, bottom = 0;
  std::size_t textEnd = 0;
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    CGFloat lineBottom = CGFloat(logical.y + logical.height) / PANGO_SCALE;
    bool fits = (options.maxLines <= 0 || keptLines_ < options.maxLines) &&
                (options.maxHeight <= 0 || lineBottom <= options.maxHeight + 0.001);
    if (!fits && keptLines_ > 0) {
      kept.leftOutLine = true;
      kept.leftOutLineIsLast = pango_layout_iter_at_last_line(iter);
      break;
    }
    const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    textEnd = std::size_t(line->start_index + line->length);
    widest = std::max(widest, CGFloat(logical.width) / PANGO_SCALE);
    bottom = lineBottom;
    ++keptLines_;
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  if (options.width > 0) widest = std::min(widest, options.width);
  size_ = {widest, bottom};
  boxWidth_ = options.width > 0 ? options.width : widest;
  kept.textLeftOut = !kept.leftOutLine && textEnd < length;
  return kept;
}

TextLayout::~TextLayout() {
  if (layout_) g_object_unref(layout_);
}

void TextLayout::draw(CGContext* context, CGPoint origin) const {
  if (!context || empty_) return;
  cairo_t* cr = context->cairo();
  cairo_save(cr);
  PangoLayoutIter* iter = pango_layout_get_iter(layout_);
  int index = 0;
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    CGFloat lineWidth = CGFloat(logical.width) / PANGO_SCALE;
    CGFloat free = std::max<CGFloat>(0, boxWidth_ - lineWidth);
    CGFloat offset = alignment_ == NSTextAlignmentCenter ? free / 2 : alignment_ == NSTextAlignmentRight ? free : 0;
    // The line's own start (indent) is kept; alignment is ours.
    CGFloat x = origin.x + offset + (alignment_ == NSTextAlignmentLeft || alignment_ == NSTextAlignmentNatural ||
                                             alignment_ == NSTextAlignmentJustified
                                         ? CGFloat(logical.x) / PANGO_SCALE
                                         : 0);
    CGFloat baseline = origin.y + CGFloat(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
    cairo_move_to(cr, x, baseline);
    pango_cairo_show_layout_line(cr, line);
  } while (++index < keptLines_ && pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  cairo_restore(cr);
}
