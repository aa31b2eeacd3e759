/*
 * Decodes UTF-8 text into code points, tests them against character sets, and trims or splits text
 * by such tests. A set combines a bitmap for ASCII, a list of ranges for higher code points and
 * references to other sets, with a final inversion flag. The ready-made sets are built on first
 * use and then shared by all callers, so changing one would affect everybody. Trimming and
 * splitting decode as they go but cut at byte offsets.
 */
#include "platform/foundation/NSCharacterSet.h"

#include <string>

namespace {
std::shared_ptr<NSCharacterSet> fromAscii(std::string_view members) {
  return NSCharacterSet::characterSetWithCharactersInString(members);
}

constexpr std::string_view kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string urlSet(std::string_view extra) { return std::string(kAlnum) + "-._~" + std::string(extra); }
}  // namespace

// Reads one code point at `i` and moves `i` past it; the caller ensures that `i` is inside the
// text. Malformed input yields 0xFFFD and advances by one byte, so loops keep progressing and pick
// up again at the next byte.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) {
    ++i;
    return b;
  }
  // Lead bytes from 0xC0, 0xE0 and 0xF0 announce one, two or three more bytes; -1 marks a stray
  // continuation byte.
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0 || b >= 0xF8 || i + static_cast<std::size_t>(extra) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the lead byte's payload bits: 0xC3 0xA9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
  char32_t c = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (next & 0x3F);
  }
  i += extra + 1;
  return c;
}

std::shared_ptr<NSCharacterSet> NSCharacterSet::characterSetWithCharactersInString(std::string_view utf8) {
  auto set = std::make_shared<NSCharacterSet>();
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = nextCodePoint(utf8, i);
    set->addRange(c, c);
  }
  return set;
}

std::shared_ptr<NSCharacterSet> NSCharacterSet::characterSetWithRange(char32_t first, char32_t last) {
  auto set = std::make_shared<NSCharacterSet>();
  set->addRange(first, last);
  return set;
}

void NSCharacterSet::addRange(char32_t first, char32_t last) {
  // Ranges are split at 128: 0x70 to 0x90 sets bits 0x70 to 0x7F and stores 0x80 to 0x90 as a
  // range.
  for (char32_t c = first; c <= last && c < 128; ++c) ascii_.set(c);
  if (last >= 128) ranges_.emplace_back(first < 128 ? 128 : first, last);
}

bool NSCharacterSet::characterIsMember(char32_t c) const {
  bool member = false;
  if (c < 128) {
    member = ascii_.test(c);
  } else {
    for (auto& [first, last] : ranges_)
      if (c >= first && c <= last) {
        member = true;
        break;
      }
  }
  if (!member)
    for (auto& other : unions_)
      if (other->characterIsMember(c)) {
        member = true;
        break;
      }
  // Inversion comes last, over bitmap, ranges and unions together; each united set has already
  // applied its own.
  return member != inverted_;
}

std::shared_ptr<NSCharacterSet> NSCharacterSet::invertedSet() const {
  auto set = std::make_shared<NSCharacterSet>();
  set->ascii_ = ascii_;
  set->ranges_ = ranges_;
  set->unions_ = unions_;
  set->inverted_ = !inverted_;
  return set;
}

// Refers to both sets instead of merging their contents, so an inverted operand keeps its meaning.
// Both must be owned by a shared_ptr, and the union keeps them alive.
std::shared_ptr<NSCharacterSet> NSCharacterSet::unionWith(const NSCharacterSet& other) const {
  auto set = std::make_shared<NSCharacterSet>();
  set->unions_.push_back(std::static_pointer_cast<const NSCharacterSet>(shared_from_this()));
  set->unions_.push_back(std::static_pointer_cast<const NSCharacterSet>(other.shared_from_this()));
  return set;
}

std::shared_ptr<NSCharacterSet> NSCharacterSet::whitespaceCharacterSet() {
  static auto set = [] {
    auto s = fromAscii(" \t");
    s->addRange(0xA0, 0xA0);
    s->addRange(0x1680, 0x1680);
    s->addRange(0x2000, 0x200B);
    s->addRange(0x202F, 0x202F);
    s->addRange(0x205F, 0x205F);
    s->addRange(0x3000, 0x3000);
    return s;
  }();
  return set;
}

std::shared_ptr<NSCharacterSet> NSCharacterSet::newlineCharacterSet() {
  static auto set = [] {
    auto s = fromAscii("\n\v\f\r");
    s->addRange(0x85, 0x85);
    s->addRange(0x2028, 0x2029);
    return s;
  }();
  return set;
}

std::shared_ptr<NSCharacterSet> NSCharacterSet::whitespaceAndNewlineCharacterSet() {
  static auto set = whitespaceCharacterSet()->unionWith(*newlineCharacterSet());
  return set;
}

std::shared_ptr<NSCharacterSet> NSCharacterSet::decimalDigitCharacterSet() {
  static auto set = fromAscii("0123456789");
  return set;
}

std::shared_ptr<NSCharacterSet> NSCharacterSet::alphanumericCharacterSet() {
  static auto set = [] {
    auto s = fromAscii(kAlnum);
    // Letters and digits beyond ASCII, taken broadly: everything from Latin-1
    // letters up that is not punctuation or space in the common blocks.
    s->addRange(0xC0, 0x24F);
    s->addRange(0x370, 0x1FFF);
    s->addRange(0x3040, 0x9FFF);
    s->addRange(0xAC00, 0xD7A3);
    return s;
  }();
  return set;
}

std::shared_ptr<NSCharacterSet> NSCharacterSet::URLUserAllowedCharacterSet() {
  static auto set = fromAscii(urlSet("!$&'()*+,;="));
  return set;
}
std::shared_ptr<NSCharacterSet> NSCharacterSet::URLPasswordAllowedCharacterSet() {
  static auto set = fromAscii(urlSet("!$&'()*+,;="));
  return set;
}
std::shared_ptr<NSCharacterSet> NSCharacterSet::URLHostAllowedCharacterSet() {
  static auto set = fromAscii(urlSet("!$&'()*+,;=:[]"));
  return set;
}
std::shared_ptr<NSCharacterSet> NSCharacterSet::URLPathAllowedCharacterSet() {
  static auto set = fromAscii(urlSet("!$&'()*+,;=:@/"));
  return set;
}
std::shared_ptr<NSCharacterSet> NSCharacterSet::URLQueryAllowedCharacterSet() {
  static auto set = fromAscii(urlSet("!$&'()*+,;=:@/?"));
  return set;
}
std::shared_ptr<NSCharacterSet> NSCharacterSet::URLFragmentAllowedCharacterSet() {
  static auto set = fromAscii(urlSet("!$&'()*+,;=:@/?"));
  return set;
}

std::string stringByTrimmingCharactersInSet(std::string_view text, const NSCharacterSet& set) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!set.characterIsMember(nextCodePoint(text, next))) break;
    begin = next;
  }
  // `end` moves past each non-member, so it stops after the last one: "  a b " trimmed of spaces
  // has begin 2 and end 5, giving "a b". Text made up of members alone leaves both at its end,
  // hence an empty result.
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    if (!set.characterIsMember(nextCodePoint(text, i))) end = i;
  }
  return std::string(text.substr(begin, end - begin));
}

std::vector<std::string> componentsSeparatedByCharactersInSet(std::string_view text, const NSCharacterSet& set) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    // The separator's own start is kept because decoding moves `i` past it.
    std::size_t at = i;
    if (set.characterIsMember(nextCodePoint(text, i))) {
      pieces.emplace_back(text.substr(start, at - start));
      start = i;
    }
  }
  // The rest always forms a piece: "a,,b" split at commas gives "a", "" and "b", and empty text
  // gives one empty piece.
  pieces.emplace_back(text.substr(start));
  return pieces;
}
