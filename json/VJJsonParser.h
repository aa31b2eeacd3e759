#pragma once
// JSON parser over the UTF-8 bytes of a string. Objects become mutable
// dictionaries, arrays mutable arrays, strings mutable strings, numbers
// decimal numbers of their exact text (doubles where only a double holds
// them), true/false boolean numbers and null the null singleton. Every
// failure returns nothing and leaves one coded error per level that gives up
// in the error trace.
//
// The whole text is checked when it is parsed, so that every failure is
// reported then; a large array's or object's members are made from the text
// when they are first looked at, a small one's with the container that
// holds it (see JsonDocument).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/VJJsonBase.h"
#include "json/VJJsonProtocols.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/ObjectArena.h"
#include "platform/foundation/ObjectKeyCache.h"

class JsonDocument;

class VJJsonParser : public VJJsonBase, public VJJsonParserProtocol {
 public:
  NS_DECLARE_CLASS(VJJsonParser)

  // One JSON value of any kind, the whole text; nothing for an absent string.
  id fragmentWithString(const NSString* string);
  // As fragmentWithString, but only a dictionary or an array is accepted.
  id objectWithString(const NSString* string) override;

 private:
  friend class JsonDocument;

  // What reading an array or object came to: its end, the start of a value
  // it holds, or a failure of its own.
  enum class ContainerStep { Closed, ValueFollows, Failed };
  // An array or object whose end is still to come.
  struct OpenContainer {
    bool isObject;
    // Its place among the document's extents.
    std::size_t extent;
    // An object's key whose value is being read: the byte after its opening
    // quotation mark.
    const char* key;
  };

  // Reads a whole array or object through, the cursor on its first byte,
  // noting in `document` where each container ends; false on failure.
  bool scanDocument(JsonDocument& document);
  // The start of any value: a scalar read through, or the opening of an
  // array or object, which goes on `openContainers`; false on failure.
  bool scanValueStart(JsonDocument& document, bool& openedContainer);
  bool openContainer(JsonDocument& document, bool isObject);
  // Read up to the next value of the innermost open container or its end.
  ContainerStep scanRestOfArray(JsonDocument& document);
  ContainerStep scanRestOfDictionary(JsonDocument& document);
  void closeContainer(JsonDocument& document);
  // Reads what follows a value of the innermost open container up to its
  // next element or member; false when that fails.
  bool scanAfterValueInOpenContainer();
  // Adds the error of each level still open, innermost first; always false.
  bool giveUpOpenContainers();
  // Checks the rest of a string, the cursor after its opening quotation mark.
  bool scanRestOfStringThrough();

  // Scanners that make values: the document's members, and a scalar at the
  // top level. Each advances the cursor; the "rest of" scanners start just
  // after the value's first character, which scanValue has consumed.
  bool scanValue(id& value);
  bool scanRestOfTrue(id& value);
  bool scanRestOfFalse(id& value);
  bool scanRestOfNull(id& value);
  // Appends the string's characters, as UTF-8, to `text`.
  bool scanRestOfString(std::string& text);
  // An object key, the cursor just after its opening quotation mark; no
  // string (with the string's errors in the trace) when it is broken.
  ObjectKeyCache::Key scanRestOfKey();
  // The cursor on the byte that ended a run of a string's characters
  // other than its closing quotation mark: an escape, whose character is
  // appended, or a control character, which fails.
  bool scanStringStop(std::string& text);
  bool scanEscape(std::string& text);
  bool scanNumber(id& value);
  // The text of a number, the cursor on its first byte.
  bool scanNumberText(std::string_view& text, bool& hasExponent);
  bool makeNumber(std::string_view text, id& value);
  bool scanUnicodeChar(char32_t& codePoint);
  bool scanHexQuad(unichar& unit);
  bool scanIsAtEnd();
  bool scanLiteralRest(const char* rest, const char* failure);
  void skipWhitespace();
  id garbageAfterJson();
  void releaseScratch();

  // The members of a lazily made array or object of `document`, whose text
  // was checked before, the cursor after its opening bracket; `extent` is
  // the container's own.
  std::vector<id> readElements(const std::shared_ptr<JsonDocument>& document, std::size_t extent);
  std::vector<NSDictionary::Entry> readMembers(const std::shared_ptr<JsonDocument>& document, std::size_t extent);
  // The same, added to `pending` or `pendingMembers`; the cursor stops on
  // the closing bracket.
  void readElementsInto(const std::shared_ptr<JsonDocument>& document, std::size_t extent);
  void readMembersInto(const std::shared_ptr<JsonDocument>& document, std::size_t extent);
  // A value inside a container being read; `nextExtent` is that of the next
  // array or object the container holds.
  id readMemberValue(const std::shared_ptr<JsonDocument>& document, std::size_t& nextExtent);
  // The array or object the cursor is on, made now or lazily; the cursor
  // moves past it.
  id readContainer(const std::shared_ptr<JsonDocument>& document, std::size_t extent);
  // The array or object whose members start at the cursor, made now.
  id readArrayNow(const std::shared_ptr<JsonDocument>& document, std::size_t extent);
  id readDictionaryNow(const std::shared_ptr<JsonDocument>& document, std::size_t extent);
  // Passes a comma between members, if there is one.
  void skipSeparator();

  // The current byte of the input's NUL-terminated UTF-8 form; never moved
  // past the terminator.
  const char* c = nullptr;
  // The terminator itself, so that block-wise searches stay inside the input.
  const char* end = nullptr;
  // Held only while a call runs: the arrays and objects still open, kept
  // here rather than on the call stack so that no nesting can exhaust it,
  // and the text of escapes passed over.
  std::vector<OpenContainer> openContainers;
  std::string escapes;
  // A container's members while they are read, so that it gets a vector of
  // their number.
  std::vector<id> pending;
  std::vector<NSDictionary::Entry> pendingMembers;
  // Containers being made at once, one inside the other.
  std::size_t readingDepth = 0;
  // The keys met so far.
  ObjectKeyCache keys;
  // The parsed values' blocks: a document's values are mostly made and freed
  // together, so they share a few chunks instead of a heap block each.
  ObjectArena arena;
};
