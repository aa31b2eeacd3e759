// The parser's second role: making the members of a document's arrays and
// objects from text it has checked, for the document (see JsonDocument).
#include <iterator>
#include <span>

#include "json/JsonDocument.h"
#include "json/VJJsonParser.h"
#include "platform/foundation/PackedMutableArray.h"
#include "platform/foundation/PackedMutableDictionary.h"

namespace {

// Room kept for the next container's members between reads.
constexpr std::size_t kRetainedMembers = 4096;

// Reads a container's members onto the end of `gathered` with `read` and
// hands them to `take`, which makes what is answered of them; they are then
// off `gathered` again, which containers read one inside another share.
template <class Item, class Read, class Take>
auto gatherAndTake(std::vector<Item>& gathered, Read read, Take take) {
  std::size_t first = gathered.size();
  read();
  auto made = take(std::span(gathered).subspan(first));
  gathered.resize(first);
  if (gathered.empty() && gathered.capacity() > kRetainedMembers) std::vector<Item>().swap(gathered);
  return made;
}

// The items, in a vector of their number: a container keeps its members as
// long as it lives, so no room is left over.
template <class Item>
std::vector<Item> exactly(std::span<Item> items) {
  return std::vector<Item>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

}  // namespace

std::vector<id> VJJsonParser::readElements(const std::shared_ptr<JsonDocument>& document, std::size_t extent) {
  return gatherAndTake(pending, [&] { readElementsInto(document, extent); }, exactly<id>);
}

std::vector<NSDictionary::Entry> VJJsonParser::readMembers(const std::shared_ptr<JsonDocument>& document,
                                                            std::size_t extent) {
  return gatherAndTake(pendingMembers, [&] { readMembersInto(document, extent); }, exactly<NSDictionary::Entry>);
}

void VJJsonParser::readElementsInto(const std::shared_ptr<JsonDocument>& document, std::size_t extent) {
  std::size_t nextExtent = extent + 1;
  for (;;) {
    skipWhitespace();
    if (*c == ']') return;
    id value = readMemberValue(document, nextExtent);
    pending.push_back(std::move(value));
    skipSeparator();
  }
}

void VJJsonParser::readMembersInto(const std::shared_ptr<JsonDocument>& document, std::size_t extent) {
  std::size_t nextExtent = extent + 1;
  for (;;) {
    skipWhitespace();
    if (*c == '}') return;
    ++c;  // the key's opening quotation mark
    ObjectKeyCache::Key key = scanRestOfKey();
    skipWhitespace();
    ++c;  // the colon
    id value = readMemberValue(document, nextExtent);
    pendingMembers.push_back({std::move(key.string), std::move(value), key.hash});
    skipSeparator();
  }
}

id VJJsonParser::readMemberValue(const std::shared_ptr<JsonDocument>& document, std::size_t& nextExtent) {
  skipWhitespace();
  if (*c == '[' || *c == '{') {
    std::size_t extent = nextExtent;
    nextExtent += 1 + document->extents()[extent].containersWithin;
    return readContainer(document, extent);
  }
  id value;
  scanValue(value);  // cannot fail: the text was checked
  return value;
}

id VJJsonParser::readContainer(const std::shared_ptr<JsonDocument>& document, std::size_t extent) {
  // A small container costs less made at once than the lazy one that would
  // stand for it; a large one, or one nested deep in containers made at
  // once (which are read by recursion), is left until it is looked at.
  constexpr std::size_t kLargestMadeAtOnce = 1024;
  constexpr std::size_t kDeepestMadeAtOnce = 32;
  const char* text = document->text().c_str();
  std::size_t start = static_cast<std::size_t>(c - text);
  std::size_t end = document->extents()[extent].end;
  bool isObject = *c == '{';
  id container;
  if (end - start > kLargestMadeAtOnce || readingDepth == kDeepestMadeAtOnce) {
    container = JsonDocument::container(document, extent, start + 1, isObject);
  } else {
    ++c;
    ++readingDepth;
    container = isObject ? readDictionaryNow(document, extent) : readArrayNow(document, extent);
    --readingDepth;
  }
  c = text + end;
  return container;
}

id VJJsonParser::readArrayNow(const std::shared_ptr<JsonDocument>& document, std::size_t extent) {
  return gatherAndTake(pending, [&] { readElementsInto(document, extent); }, [&](std::span<id> objects) {
    return PackedMutableArray::withObjectsMovedFrom(objects, arena);
  });
}

id VJJsonParser::readDictionaryNow(const std::shared_ptr<JsonDocument>& document, std::size_t extent) {
  return gatherAndTake(pendingMembers, [&] { readMembersInto(document, extent); },
                       [&](std::span<NSDictionary::Entry> entries) {
                         return PackedMutableDictionary::withEntriesMovedFrom(entries, arena);
                       });
}

void VJJsonParser::skipSeparator() {
  skipWhitespace();
  if (*c == ',') ++c;
}

