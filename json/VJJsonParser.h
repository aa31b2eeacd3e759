#pragma once
// JSON parser over the UTF-8 bytes of a string. Objects become mutable
// dictionaries, arrays mutable arrays, strings mutable strings, numbers
// decimal numbers of their exact text (doubles where only a double holds
// them), true/false boolean numbers and null the null singleton. Every
// failure returns nothing and leaves one coded error per level that gives up
// in the error trace.

#include <string>
#include <vector>

#include "platform/foundation/ObjectKeyCache.h"
#include "json/VJJsonBase.h"
#include "json/VJJsonProtocols.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/ObjectArena.h"

class VJJsonParser : public VJJsonBase, public VJJsonParserProtocol {
 public:
  NS_DECLARE_CLASS(VJJsonParser)

  // One JSON value of any kind, the whole text; nothing for an absent string.
  id fragmentWithString(const NSString* string);
  // As fragmentWithString, but only a dictionary or an array is accepted.
  id objectWithString(const NSString* string) override;

 private:
  // What reading an array or object came to: its end (the container is
  // made), the start of a value it holds, or a failure of its own.
  enum class ContainerStep { Closed, ValueFollows, Failed };
  // An array or object whose end is still to come.
  struct OpenContainer {
    bool isObject;
    // Where its elements or members begin in `pending` or `pendingMembers`.
    std::size_t first;
    // An object's key whose value is being read.
    ObjectKeyCache::Key key;
  };

  // Each scanner advances the cursor; the "rest of" scanners start just after
  // the value's first character, which scanValue has consumed.
  bool scanValue(id& value);
  // A whole scalar into `value`, or only the opening of an array or object,
  // which goes on `openContainers`; false on failure.
  bool scanValueStart(id& value, bool& openedContainer);
  bool openContainer(bool isObject);
  // Read up to the next value of the innermost open container or its end.
  ContainerStep scanRestOfArray(id& value);
  ContainerStep scanRestOfDictionary(id& value);
  // Adds a value to the innermost open container and reads what follows it
  // up to the next element or member; false when that fails.
  bool addToOpenContainer(id value);
  // Adds the error of each level still open, innermost first; always false.
  bool giveUpOpenContainers();
  bool scanRestOfTrue(id& value);
  bool scanRestOfFalse(id& value);
  bool scanRestOfNull(id& value);
  // Appends the string's characters, as UTF-8, to `text`.
  bool scanRestOfString(std::string& text);
  // An object key, the cursor just after its opening quotation mark; no
  // string (with the string's errors in the trace) when it is broken.
  ObjectKeyCache::Key scanRestOfKey();
  bool scanEscape(std::string& text);
  bool scanNumber(id& value);
  bool scanUnicodeChar(char32_t& codePoint);
  bool scanHexQuad(unichar& unit);
  bool scanIsAtEnd();
  bool scanLiteralRest(const char* rest, const char* failure);
  void skipWhitespace();
  // A dictionary of the members pending from `first` on, which it takes.
  id makeDictionary(std::size_t first);
  void releaseScratch();

  // The current byte of the input's NUL-terminated UTF-8 form; never moved
  // past the terminator.
  const char* c = nullptr;
  // The terminator itself, so that block-wise searches stay inside the input.
  const char* end = nullptr;
  // Held only while a call runs: the arrays and objects still open, kept
  // here rather than on the call stack so that no nesting can exhaust it;
  // their elements and members, so that each container is made once at its
  // final size; and the keys met so far.
  std::vector<OpenContainer> openContainers;
  std::vector<id> pending;
  std::vector<NSDictionary::Entry> pendingMembers;
  ObjectKeyCache keys;
  // The parsed values' blocks: a document's values are mostly made and freed
  // together, so they share a few chunks instead of a heap block each.
  ObjectArena arena;
};
