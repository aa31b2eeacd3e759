/*
 * Turns noted extents into lazy containers and makes their members on demand. container() wraps an
 * Unmade in a lazy array or dictionary; its make() later sets the document's one reader to the
 * stored start and reads the members from the kept text.
 */
#include "json/JsonDocument.h"

#include <utility>

#include "platform/foundation/LazyCollection.h"

// The members of a lazily made array or object (`Members`, read by `read`):
// each keeps its document.
template <class Members, auto read>
class JsonDocument::Unmade final : public Members {
 public:
  Unmade(std::shared_ptr<JsonDocument> document, std::size_t extent, std::size_t start)
      : document_(std::move(document)), extent_(extent), start_(start) {}
  auto make() -> decltype(std::declval<Members&>().make()) override {
    return (document_->readerAt(start_).*read)(document_, extent_);
  }

 private:
  std::shared_ptr<JsonDocument> document_;
  std::size_t extent_;
  std::size_t start_;
};

void JsonDocument::settleExtents() {
  // Shrinking may copy the whole vector, so a little slack is left: 1000 extents in room for 1024
  // stay, in room for 2048 they are moved.
  if (extents_.capacity() - extents_.size() > extents_.size() / 4) extents_.shrink_to_fit();
}

VJJsonParser& JsonDocument::readerAt(std::size_t start) {
  // The cursor is left wherever the last read ended, so each read must set it anew.
  reader_.c = text().c_str() + start;
  reader_.end = text().c_str() + text().size();
  return reader_;
}

id JsonDocument::container(const std::shared_ptr<JsonDocument>& document, std::size_t extent, std::size_t start,
                           bool isObject) {
  ObjectArena& arena = document->reader_.arena;
  if (isObject) {
    using Members = Unmade<NSDictionary::LazyEntries, &VJJsonParser::readMembers>;
    return LazyMutableDictionary::withMembers(std::make_unique<Members>(document, extent, start), arena);
  }
  using Elements = Unmade<LazyMembers<id>, &VJJsonParser::readElements>;
  return LazyMutableArray::withMembers(std::make_unique<Elements>(document, extent, start), arena);
}
