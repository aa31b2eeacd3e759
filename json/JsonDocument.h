#pragma once
// A parsed document whose large arrays and objects make their members from
// its text when they are first looked at. The parser reads the whole text
// through once, reporting every failure and noting where each container
// ends; a large container's members are made later, on whichever thread
// first looks at them, its small inner containers with them and its large
// ones passed over and made lazily in turn. A document read in part thus
// costs its text and its extents, not an object per value; the document,
// and the text it shares with the caller's string or copied from it, is
// kept while any container not yet made is.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "json/VJJsonParser.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"

class JsonDocument {
 public:
  // Where an array or object ends, and how many arrays and objects it holds
  // at any depth, so that a reader of its parent can pass over it.
  struct Extent {
    std::size_t end;  // the offset just past its closing bracket
    std::size_t containersWithin;
  };

  explicit JsonDocument(std::shared_ptr<const NSString> text) : text_(std::move(text)) {}
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  const std::string& text() const { return text_->str(); }
  // The extents of the document's arrays and objects, in the order in which
  // they open.
  std::vector<Extent>& extents() { return extents_; }
  // Gives back the room the extents grew into beyond their number, once
  // they are all known: they are kept as long as the document.
  void settleExtents();
  // The document's reader, its cursor at `start`; only one thread at a time
  // may read.
  VJJsonParser& readerAt(std::size_t start);

  // The container whose extent is `extent` and whose members start at
  // `start`, made lazily.
  static id container(const std::shared_ptr<JsonDocument>& document, std::size_t extent, std::size_t start,
                      bool isObject);

 private:
  template <class Members, auto read>
  class Unmade;


  std::shared_ptr<const NSString> text_;
  std::vector<Extent> extents_;
  // Makes members from the text, which it has checked, and keeps the keys
  // and blocks they share.
  VJJsonParser reader_;
};
