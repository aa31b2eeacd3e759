#pragma once
// Lays attributed text out in lines with pango, in points, for measuring
// and drawing. Layout does not depend on any screen: metrics are unhinted,
// so a text measures the same wherever it is drawn.

#include <optional>

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/NSParagraphStyle.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
class CGContext;

class TextLayout {
 public:
  struct Options {
    // Wrap within this width; 0 or less: lines break only at line breaks.
    CGFloat width = 0;
    // Keep only the lines that fit in this height (at least one); 0 or less: all.
    CGFloat maxHeight = 0;
    // Keep at most this many lines; 0: all.
    int maxLines = 0;
    // Overrides of the paragraph style of the text.
    std::optional<NSLineBreakMode> lineBreakMode;
    std::optional<NSTextAlignment> alignment;
  };

  TextLayout(const NSAttributedString& text, const Options& options);
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  // The widest kept line (at most the wrapping width) and the height of the
  // kept lines with the spacing between them; zero for empty text.
  CGSize size() const { return size_; }
  int lineCount() const { return keptLines_; }
  // Draws the kept lines with the box's top left at `origin`, each line
  // aligned within the wrapping width (or the widest line).
  void draw(CGContext* context, CGPoint origin) const;

  // A pango context of the calling thread, unhinted.
  static PangoContext* sharedPangoContext();

 private:
  void applyOptions(const NSParagraphStyle& style, NSLineBreakMode mode, const Options& options);
  struct KeptLines {
    bool leftOutLine = false;        // a line laid out fell outside the limits
    bool leftOutLineIsLast = false;  // and it was the last line laid out
    bool textLeftOut = false;        // the engine itself left text after the lines out
  };
  // Counts the lines that fit, of a layout of `length` bytes of the text.
  KeptLines keepLinesThatFit(const Options& options, std::size_t length);

  PangoLayout* layout_ = nullptr;
  int keptLines_ = 0;
  CGSize size_;
  CGFloat boxWidth_ = 0;
  NSTextAlignment alignment_ = NSTextAlignmentNatural;
  bool empty_ = true;
};

// The font and colour that text without those attributes gets.
class UIFont;
std::shared_ptr<UIFont> defaultTextFont();
