#include "json/JsonDocument.h"

#include "platform/foundation/LazyCollection.h"

// The members of a lazily made array or object: each keeps its document.
class JsonDocument::Elements final : public LazyMembers<id> {
 public:
  Elements(std::shared_ptr<JsonDocument> document, std::size_t extent, std::size_t start)
      : document_(std::move(document)), extent_(extent), start_(start) {}
  std::vector<id> make() override {
    return document_->readerAt(start_).readElements(document_, extent_);
  }

 private:
  std::shared_ptr<JsonDocument> document_;
  std::size_t extent_;
  std::size_t start_;
};

class JsonDocument::Members final : public NSDictionary::LazyEntries {
 public:
  Members(std::shared_ptr<JsonDocument> document, std::size_t extent, std::size_t start)
      : document_(std::move(document)), extent_(extent), start_(start) {}
  std::vector<NSDictionary::Entry> make() override {
    return document_->readerAt(start_).readMembers(document_, extent_);
  }

 private:
  std::shared_ptr<JsonDocument> document_;
  std::size_t extent_;
  std::size_t start_;
};

void JsonDocument::settleExtents() {
  if (extents_.capacity() - extents_.size() > extents_.size() / 4) extents_.shrink_to_fit();
}

VJJsonParser& JsonDocument::readerAt(std::size_t start) {
  reader_.c = text().c_str() + start;
  reader_.end = text().c_str() + text().size();
  return reader_;
}

id JsonDocument::container(const std::shared_ptr<JsonDocument>& document, std::size_t extent, std::size_t start,
                           bool isObject) {
  ObjectArena& arena = document->reader_.arena;
  if (isObject) return LazyMutableDictionary::withMembers(std::make_unique<Members>(document, extent, start), arena);
  return LazyMutableArray::withMembers(std::make_unique<Elements>(document, extent, start), arena);
}
