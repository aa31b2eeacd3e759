#pragma once
// Text with attributes over ranges (UTF-16 indexes, as strings count). The
// attributes of a range are a dictionary under the attribute names below;
// text without a font is drawn in the 12-point system font, without a colour
// in black.

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSRange.h"
#include "platform/foundation/NSString.h"

class CGContext;

// Value: UIFont.
extern const char* const NSFontAttributeName;
// Value: UIColor.
extern const char* const NSForegroundColorAttributeName;
// Value: UIColor, filled behind the glyphs.
extern const char* const NSBackgroundColorAttributeName;
// Value: NSParagraphStyle; the first character's style rules the whole text.
extern const char* const NSParagraphStyleAttributeName;
// Value: NSNumber, extra points between characters.
extern const char* const NSKernAttributeName;
// Value: NSNumber, non-zero underlines.
extern const char* const NSUnderlineStyleAttributeName;

enum NSStringDrawingOptions : unsigned {
  NSStringDrawingTruncatesLastVisibleLine = 1 << 5,
  NSStringDrawingUsesLineFragmentOrigin = 1 << 0,
  NSStringDrawingUsesFontLeading = 1 << 1,
  NSStringDrawingUsesDeviceMetrics = 1 << 3,
};

using NSAttributes = std::shared_ptr<NSDictionary>;

class NSAttributedString : public NSObject {
 public:
  NSAttributedString() : text_(NSStr("")) {}
  explicit NSAttributedString(const std::string& text, const NSAttributes& attributes = nullptr);
  NS_DECLARE_CLASS(NSAttributedString)
  std::string description() const override { return text_->str(); }
  bool isEqual(const NSObject* other) const override;

  const NSString& string() const { return *text_; }
  std::size_t length() const { return text_->length(); }

  struct Run {
    NSRange range;
    NSAttributes attributes;  // never null
  };
  const std::vector<Run>& runs() const { return runs_; }
  // The attributes at the index (an empty dictionary past the end), and the
  // range they cover.
  NSAttributes attributesAtIndex(std::size_t index, NSRange* effectiveRange = nullptr) const;
  id attributeAtIndex(const std::string& name, std::size_t index, NSRange* effectiveRange = nullptr) const;
  std::shared_ptr<NSAttributedString> attributedSubstringFromRange(NSRange range) const;

  // Measurement and drawing, as for plain strings with attributes: without
  // NSStringDrawingUsesLineFragmentOrigin the text is one line per paragraph.
  CGRect boundingRectWithSize(CGSize size, unsigned options, const id& context = nullptr) const;
  CGSize size() const;
  void drawAtPoint(CGPoint point) const;
  void drawInRect(CGRect rect) const;

  std::shared_ptr<NSAttributedString> copy() const;
  std::shared_ptr<class NSMutableAttributedString> mutableCopy() const;

 protected:
  // Runs cover the text without gaps; neighbours may hold equal attributes.
  NSStringPtr text_;
  std::vector<Run> runs_;
  // Splits runs so that one starts at `index`; answers that run's position.
  std::size_t splitAt(std::size_t index);
};

class NSMutableAttributedString : public NSAttributedString {
 public:
  using NSAttributedString::NSAttributedString;
  NS_DECLARE_CLASS(NSMutableAttributedString)

  // Out-of-range ranges are clamped to the text.
  void addAttribute(const std::string& name, const id& value, NSRange range);
  void addAttributes(const NSAttributes& attributes, NSRange range);
  void removeAttribute(const std::string& name, NSRange range);
  void setAttributes(const NSAttributes& attributes, NSRange range);
  void appendAttributedString(const NSAttributedString& other);
  void replaceCharactersInRange(NSRange range, const std::string& text);

 private:
  template <class Change>
  void changeAttributes(NSRange range, Change&& change);
};
