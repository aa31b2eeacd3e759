// Binary property list reading ("bplist00"). Every offset and count is
// checked against the buffer, and a container that contains itself is refused.
// A file may refer to one object many times; the tree read holds no more
// objects than the file has bytes, so containers that share containers
// cannot make a small file stand for a huge tree. Immutable leaves referred
// to again are the same object.
#include <cstring>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/internal/PropertyListFormats.h"

namespace {
// The root is read at depth 0, so 512 levels below it pass and the next is refused. This bounds
// the recursion, and so the stack.
constexpr int kMaxBinaryDepth = 512;

// Reads one property list: read() checks the trailer and loads the offset table, then object() and
// readObject() build the tree recursively from the top object. A null result means failure at
// every level, with the reason kept in problem_.
class BinaryReader {
 public:
  BinaryReader(std::string_view bytes, PropertyListReadOptions options) : s_(bytes), options_(options) {}

  id read(std::string& problem) {
    // Eight header bytes and 32 trailer bytes are the least a file can have; this check keeps the
    // trailer reads below inside the buffer.
    if (s_.size() < 8 + 32 || !s_.starts_with("bplist00")) return fail(problem, "not a binary property list");
    std::size_t trailer = s_.size() - 32;
    offsetSize_ = byte(trailer + 6);
    refSize_ = byte(trailer + 7);
    std::uint64_t count = unsignedAt(trailer + 8, 8);
    std::uint64_t top = unsignedAt(trailer + 16, 8);
    std::uint64_t table = unsignedAt(trailer + 24, 8);
    // The order matters: offsetSize_ is known to be nonzero and table to lie below trailer before
    // they are used in the division. Dividing also avoids the overflow that count * offsetSize_
    // could have. With trailer 100, table 90 and two-byte offsets, at most 5 objects fit.
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || count == 0 || top >= count ||
        table < 8 || table >= trailer || count > (trailer - table) / offsetSize_)
      return fail(problem, "bad trailer");
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint64_t offset = unsignedAt(table + i * offsetSize_, offsetSize_);
      // Objects must start after the header and before the offset table.
      if (offset < 8 || offset >= table) return fail(problem, "bad object offset");
      offsets_.push_back(static_cast<std::size_t>(offset));
    }
    visiting_.assign(offsets_.size(), false);
    shared_.assign(offsets_.size(), nullptr);
    // The budget of objects is the file's size in bytes: a 100-byte file may yield 100 objects,
    // repeated references included.
    objectsLeft_ = s_.size();
    id root = object(top, 0);
    if (!root) return fail(problem, problem_.empty() ? "malformed binary property list" : problem_);
    return root;
  }

 private:
  std::string_view s_;
  PropertyListReadOptions options_;
  unsigned offsetSize_ = 0;
  unsigned refSize_ = 0;
  std::vector<std::size_t> offsets_;
  std::vector<bool> visiting_;
  // Immutable leaves already read, by index.
  std::vector<id> shared_;
  std::size_t objectsLeft_ = 0;
  std::string problem_;

  id fail(std::string& problem, std::string reason) {
    problem = std::move(reason);
    return nullptr;
  }
  id bad(std::string reason) {
    // The first reason is kept, so a failure deep in the tree is not replaced by a later one.
    if (problem_.empty()) problem_ = std::move(reason);
    return nullptr;
  }
  unsigned byte(std::size_t at) const { return static_cast<unsigned char>(s_[at]); }
  std::uint64_t unsignedAt(std::size_t at, unsigned size) const {
    std::uint64_t value = 0;
    // Big-endian: the bytes 0x01 0x02 give 1 * 256 + 2 = 258.
    for (unsigned k = 0; k < size; ++k) value = value << 8 | byte(at + k);
    return value;
  }
  // Subtracting from the size, rather than adding to `at`, keeps a huge length from wrapping round
  // and passing.
  bool fits(std::size_t at, std::uint64_t length) const { return at <= s_.size() && length <= s_.size() - at; }

  // The length that follows a marker's low nibble; advances `at` past it.
  bool length(unsigned low, std::size_t& at, std::uint64_t& count) {
    if (low != 0xF) {
      count = low;
      return true;
    }
    // A nibble of 15 means that the count follows as an integer of its own, with a marker 0x10 to
    // 0x13 for 1, 2, 4 or 8 bytes. After the string marker 0x5F, the bytes 0x11 0x01 0x00 give a
    // count of 256, and `at` moves on by 3.
    if (!fits(at, 1)) return false;
    unsigned marker = byte(at);
    if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) return false;
    unsigned size = 1u << (marker & 0x0F);
    if (!fits(at + 1, size)) return false;
    count = unsignedAt(at + 1, size);
    at += 1 + size;
    return true;
  }

  id object(std::uint64_t index, int depth) {
    if (index >= offsets_.size()) return bad("bad object reference");
    if (depth > kMaxBinaryDepth) return bad("nesting too deep");
    if (objectsLeft_ == 0) return bad("more objects than the file can hold");
    // Charged before the lookup of shared leaves, so a repeated reference costs as much as a new
    // object.
    --objectsLeft_;
    if (shared_[index]) return shared_[index];
    id result = readObject(index, depth);
    if (result && isImmutableLeaf(byte(offsets_[index]) >> 4)) shared_[index] = result;
    return result;
  }

  // Mutable data and strings are not shared, since a change made through one reference would show
  // in the others. Containers are read anew for each reference.
  bool isImmutableLeaf(unsigned kind) const {
    switch (kind) {
      case 0x4:
      case 0x5:
      case 0x6:
        return !options_.mutableLeaves;
      case 0xA:
      case 0xC:
      case 0xD:
        return false;
      default:
        return true;
    }
  }

  id readObject(std::uint64_t index, int depth) {
    std::size_t at = offsets_[index];
    unsigned marker = byte(at);
    unsigned low = marker & 0x0F;
    ++at;
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08 || marker == 0x09) return NSNumber::numberWithBool(marker == 0x09);
        return bad("unknown marker");
      case 0x1: {
        if (low > 4) return bad("bad integer");
        // The low nibble is a power of two: 0 to 4 stand for 1, 2, 4, 8 and 16 bytes.
        unsigned size = 1u << low;
        if (!fits(at, size)) return bad("truncated integer");
        if (size == 16) {  // the high half is the sign extension
          std::uint64_t value = unsignedAt(at + 8, 8);
          return NSNumber::numberWithUnsignedLongLong(value);
        }
        // Shorter sizes are not sign-extended: one byte 0xFF gives 255, while eight of them fill
        // the value and give -1.
        std::uint64_t value = unsignedAt(at, size);
        if (size == 8) return NSNumber::numberWithLongLong(static_cast<long long>(value));
        return NSNumber::numberWithLongLong(static_cast<long long>(value));
      }
      case 0x2: {
        if (low != 2 && low != 3) return bad("bad real");
        unsigned size = 1u << low;
        if (!fits(at, size)) return bad("truncated real");
        std::uint64_t bits = unsignedAt(at, size);
        if (size == 4) {
          std::uint32_t narrow = static_cast<std::uint32_t>(bits);
          float value;
          // Copying the bytes reinterprets the bits without breaking the aliasing rules:
          // 0x3FC00000 becomes 1.5.
          std::memcpy(&value, &narrow, 4);
          return NSNumber::numberWithDouble(value);
        }
        double value;
        std::memcpy(&value, &bits, 8);
        return NSNumber::numberWithDouble(value);
      }
      case 0x3: {
        if (marker != 0x33 || !fits(at, 8)) return bad("bad date");
        std::uint64_t bits = unsignedAt(at, 8);
        double seconds;
        std::memcpy(&seconds, &bits, 8);
        return std::make_shared<NSDate>(seconds);
      }
      case 0x4: {
        std::uint64_t count = 0;
        if (!length(low, at, count) || !fits(at, count)) return bad("truncated data");
        auto* start = reinterpret_cast<const std::uint8_t*>(s_.data() + at);
        std::vector<std::uint8_t> bytes(start, start + count);
        if (options_.mutableLeaves) return std::make_shared<NSMutableData>(std::move(bytes));
        return std::make_shared<NSData>(std::move(bytes));
      }
      case 0x5:
      case 0x6: {
        std::uint64_t count = 0;
        if (!length(low, at, count)) return bad("bad string length");
        bool wide = (marker >> 4) == 0x6;
        // Here count is in 16-bit units, so it is bounded before being doubled; a count of 2^63
        // would otherwise wrap to 0 bytes and pass the next check.
        if (wide && count > s_.size()) return bad("truncated string");
        std::uint64_t bytes = wide ? count * 2 : count;
        if (!fits(at, bytes)) return bad("truncated string");
        std::string text;
        if (wide) {
          std::u16string units;
          for (std::uint64_t k = 0; k < count; ++k)
            units += static_cast<char16_t>(unsignedAt(at + k * 2, 2));
          text = utf16ToUtf8(units);
        } else {
          // Each byte is taken as a code point, so a byte of 0x80 or more takes two bytes in the
          // UTF-8 text.
          for (std::uint64_t k = 0; k < count; ++k) appendCodePointUtf8(text, byte(at + k));
        }
        if (options_.mutableLeaves) return std::make_shared<NSMutableString>(std::move(text));
        return NSStr(std::move(text));
      }
      case 0xA:
      case 0xC:
      case 0xD: {
        std::uint64_t count = 0;
        if (!length(low, at, count)) return bad("bad container length");
        bool dictionary = (marker >> 4) == 0xD;
        std::uint64_t refs = dictionary ? count * 2 : count;
        // Bounding count by the file's size first keeps refs * refSize_, at most 16 times that
        // size, from overflowing.
        if (count > s_.size() || !fits(at, refs * refSize_)) return bad("truncated container");
        // The mark stands only while the contents are being read, so a container may appear twice
        // side by side but not inside itself. It is cleared after a failure too.
        if (visiting_[index]) return bad("a container holds itself");
        visiting_[index] = true;
        id result = dictionary ? readDictionary(at, count, depth) : readArray(at, count, depth);
        visiting_[index] = false;
        return result;
      }
      default:
        return bad("unsupported object");
    }
  }

  id readArray(std::size_t at, std::uint64_t count, int depth) {
    auto array = NSMutableArray::arrayWithCapacity(static_cast<std::size_t>(count));
    for (std::uint64_t k = 0; k < count; ++k) {
      id item = object(unsignedAt(at + k * refSize_, refSize_), depth + 1);
      // One unreadable item fails the whole array; bad() has already recorded why.
      if (!item) return nullptr;
      array->addObject(item);
    }
    if (options_.mutableContainers) return array;
    return array->copy();
  }

  id readDictionary(std::size_t at, std::uint64_t count, int depth) {
    auto dictionary = NSMutableDictionary::dictionaryWithCapacity(static_cast<std::size_t>(count));
    for (std::uint64_t k = 0; k < count; ++k) {
      id key = object(unsignedAt(at + k * refSize_, refSize_), depth + 1);
      // All key references come first, then all values. With 3 pairs and one-byte references, the
      // second key is at at + 1 and its value at at + 4.
      id value = object(unsignedAt(at + (count + k) * refSize_, refSize_), depth + 1);
      if (!key || !value) return nullptr;
      if (!isKindOf<NSString>(key)) return bad("a dictionary key that is not a string");
      dictionary->setObjectForKey(value, key);
    }
    if (options_.mutableContainers) return dictionary;
    return dictionary->copy();
  }
};
}  // namespace

id readBinaryPropertyList(std::string_view bytes, PropertyListReadOptions options, std::string& problem) {
  // Each call needs a fresh reader, because read() appends to offsets_ and does not clear an
  // earlier problem_.
  return BinaryReader(bytes, options).read(problem);
}
