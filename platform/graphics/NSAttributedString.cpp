/*
 * Keeps attributed text as one string plus a list of runs in text order, each pairing a range with
 * a dictionary. Reads walk that list. Edits clamp their range, cut or rebuild runs, and put a new
 * string or new dictionaries in place of the old ones instead of changing them, which lets copies
 * share both. Measuring and drawing hand the whole text to a TextLayout built for that one call.
 * No run is ever empty, and an empty text has no runs.
 */
#include "platform/graphics/NSAttributedString.h"

#include <algorithm>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextLayout.h"

const char* const NSFontAttributeName = "NSFont";
const char* const NSForegroundColorAttributeName = "NSColor";
const char* const NSBackgroundColorAttributeName = "NSBackgroundColor";
const char* const NSParagraphStyleAttributeName = "NSParagraphStyle";
const char* const NSKernAttributeName = "NSKern";
const char* const NSUnderlineStyleAttributeName = "NSUnderline";

namespace {
NSAttributes orEmpty(const NSAttributes& attributes) { return attributes ? attributes : NSDictionary::dictionary(); }

// Cuts a range down to the text: with length 10, {8, 5} becomes {8, 2} and {12, 3} becomes {10,
// 0}. Comparing against length - start, not adding location and length, keeps a huge length from
// overflowing.
NSRange clampRange(NSRange range, std::size_t length) {
  std::size_t start = std::min(range.location, length);
  return {start, std::min(range.length, length - start)};
}
}  // namespace

NSAttributedString::NSAttributedString(const std::string& text, const NSAttributes& attributes)
    : text_(NSStr(text)) {
  if (text_->length() > 0) runs_.push_back({{0, text_->length()}, orEmpty(attributes)});
}

bool NSAttributedString::isEqual(const NSObject* other) const {
  auto* that = dynamic_cast<const NSAttributedString*>(other);
  if (!that || !text_->isEqual(that->text_.get())) return false;
  // Compare character by character through the runs, so differently split
  // runs with the same attributes are equal.
  for (std::size_t i = 0; i < length();) {
    NSRange a, b;
    auto mine = attributesAtIndex(i, &a);
    auto theirs = that->attributesAtIndex(i, &b);
    if (!mine->isEqual(theirs.get())) return false;
    // Steps to the nearer run end of the two: runs of 3 and 2 characters against one run of 5 are
    // compared at 0 and 3. The loop moves on only because the runs leave no gap; an index outside
    // them would get a range of length 0.
    i = std::min(a.end(), b.end());
  }
  return true;
}

// Searches the runs from the front. The effective range is that of the single run found, so it can
// stop short of a neighbour with equal attributes.
NSAttributes NSAttributedString::attributesAtIndex(std::size_t index, NSRange* effectiveRange) const {
  for (const Run& run : runs_) {
    if (index >= run.range.location && index < run.range.end()) {
      if (effectiveRange) *effectiveRange = run.range;
      return run.attributes;
    }
  }
  if (effectiveRange) *effectiveRange = {index, 0};
  return NSDictionary::dictionary();
}

id NSAttributedString::attributeAtIndex(const std::string& name, std::size_t index, NSRange* effectiveRange) const {
  return attributesAtIndex(index, effectiveRange)->objectForKey(name);
}

std::shared_ptr<NSAttributedString> NSAttributedString::attributedSubstringFromRange(NSRange range) const {
  range = clampRange(range, length());
  auto result = std::make_shared<NSAttributedString>();
  result->text_ = text_->substringWithRange(range);
  for (const Run& run : runs_) {
    std::size_t start = std::max(run.range.location, range.location);
    std::size_t end = std::min(run.range.end(), range.end());
    // Keeps the overlap, counted from the start of the substring. Runs {0, 4} and {4, 6} cut by
    // {2, 5} give {0, 2} and {2, 3}.
    if (start < end) result->runs_.push_back({{start - range.location, end - start}, run.attributes});
  }
  return result;
}

// Splitting {0, 10} at 4 leaves {0, 4} and {4, 6} and answers 1. An index where a run already
// starts changes nothing, and the end of the text answers the number of runs, which suits it as an
// exclusive bound.
std::size_t NSAttributedString::splitAt(std::size_t index) {
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    Run& run = runs_[i];
    if (run.range.location == index) return i;
    if (index > run.range.location && index < run.range.end()) {
      // The tail must be built and the run shortened before the insert, which may move the
      // vector's storage and leave `run` dangling.
      Run tail{{index, run.range.end() - index}, run.attributes};
      run.range.length = index - run.range.location;
      runs_.insert(runs_.begin() + i + 1, tail);
      return i + 1;
    }
  }
  return runs_.size();
}

// Shares the string and the dictionaries with the original; only the list of runs is duplicated.
std::shared_ptr<NSAttributedString> NSAttributedString::copy() const {
  auto result = std::make_shared<NSAttributedString>();
  result->text_ = text_;
  result->runs_ = runs_;
  return result;
}

std::shared_ptr<NSMutableAttributedString> NSAttributedString::mutableCopy() const {
  auto result = std::make_shared<NSMutableAttributedString>();
  result->appendAttributedString(*this);
  return result;
}

CGRect NSAttributedString::boundingRectWithSize(CGSize size, unsigned options, const id&) const {
  TextLayout::Options layoutOptions;
  // Only this option affects the layout. Without it the given size is ignored, and the answered
  // origin is zero either way.
  if (options & NSStringDrawingUsesLineFragmentOrigin) {
    layoutOptions.width = size.width;
    layoutOptions.maxHeight = size.height;
  }
  TextLayout layout(*this, layoutOptions);
  return {CGPointZero, layout.size()};
}

CGSize NSAttributedString::size() const { return TextLayout(*this, {}).size(); }

void NSAttributedString::drawAtPoint(CGPoint point) const {
  TextLayout(*this, {}).draw(UIGraphicsGetCurrentContext(), point);
}

void NSAttributedString::drawInRect(CGRect rect) const {
  TextLayout::Options options;
  options.width = rect.size.width;
  options.maxHeight = rect.size.height;
  TextLayout(*this, options).draw(UIGraphicsGetCurrentContext(), rect.origin);
}

// --- mutation ---

template <class Change>
void NSMutableAttributedString::changeAttributes(NSRange range, Change&& change) {
  range = clampRange(range, length());
  if (range.length == 0) return;
  // The start is split first: splitting at the later end then leaves `first` valid, whereas the
  // other order could shift `last` by one. For a single run {0, 10} and the range {3, 4} the runs
  // become {0, 3}, {3, 4} and {7, 3}, with first 1 and last 2.
  std::size_t first = splitAt(range.location);
  std::size_t last = splitAt(range.end());
  for (std::size_t i = first; i < last; ++i) {
    // The dictionary may be shared with other runs or strings, so the change goes into a copy that
    // replaces it in this run alone.
    auto changed = runs_[i].attributes->mutableCopy();
    change(*changed);
    runs_[i].attributes = changed->copy();
  }
}

void NSMutableAttributedString::addAttribute(const std::string& name, const id& value, NSRange range) {
  changeAttributes(range, [&](NSMutableDictionary& d) { d.setObjectForKey(value, name); });
}

void NSMutableAttributedString::addAttributes(const NSAttributes& attributes, NSRange range) {
  if (!attributes) return;
  changeAttributes(range, [&](NSMutableDictionary& d) { d.addEntriesFromDictionary(*attributes); });
}

void NSMutableAttributedString::removeAttribute(const std::string& name, NSRange range) {
  changeAttributes(range, [&](NSMutableDictionary& d) { d.removeObjectForKey(name); });
}

// Replaces whatever the range had; null attributes leave it with an empty dictionary.
void NSMutableAttributedString::setAttributes(const NSAttributes& attributes, NSRange range) {
  changeAttributes(range, [&](NSMutableDictionary& d) {
    d.removeAllObjects();
    if (attributes) d.addEntriesFromDictionary(*attributes);
  });
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString& other) {
  // Read before text_ is replaced, since the appended runs are shifted by the old length.
  std::size_t offset = length();
  NSMutableString joined(text_->str());
  joined.appendString(other.string());
  text_ = NSStr(joined.str());
  for (const Run& run : other.runs()) runs_.push_back({{run.range.location + offset, run.range.length}, run.attributes});
}

void NSMutableAttributedString::replaceCharactersInRange(NSRange range, const std::string& text) {
  range = clampRange(range, length());
  // The new characters take the attributes of the first replaced one (or of
  // the one before, when inserting).
  std::size_t sample = range.length > 0 ? range.location : (range.location > 0 ? range.location - 1 : 0);
  // Inserting at index 0 takes the attributes of the character now there; in an empty text the
  // lookup answers an empty dictionary.
  NSAttributes inherited = attributesAtIndex(sample);
  NSMutableString changed(text_->str());
  changed.replaceCharactersInRange(range, text);
  // Counted as an NSString because run ranges use UTF-16 units, while the size of a std::string
  // counts bytes.
  std::size_t inserted = NSString(text).length();
  std::vector<Run> runs;
  for (const Run& run : runs_) {
    // Keep the parts of each run before and after the replaced range.
    if (run.range.location < range.location) {
      runs.push_back({{run.range.location, std::min(run.range.end(), range.location) - run.range.location},
                      run.attributes});
    }
  }
  if (inserted > 0) runs.push_back({{range.location, inserted}, inherited});
  for (const Run& run : runs_) {
    if (run.range.end() > range.end()) {
      std::size_t start = std::max(run.range.location, range.end());
      // Moves what follows by the difference in length. Replacing {2, 2} with three characters in
      // runs {0, 3} and {3, 3} gives {0, 2}, {2, 3} and {5, 2}, seven characters in all. A run
      // reaching over both sides of the range is kept as two pieces.
      runs.push_back({{start - range.length + inserted, run.range.end() - start}, run.attributes});
    }
  }
  text_ = NSStr(changed.str());
  runs_ = std::move(runs);
}
