#pragma once
// Recursive-descent JSON parser over the UTF-8 bytes of a string. Objects
// become mutable dictionaries, arrays mutable arrays, strings mutable strings,
// numbers decimal numbers of their exact text, true/false boolean numbers and
// null the null singleton. Every failure returns nothing and leaves one coded
// error per level that gives up in the error trace.

#include <string>
#include <vector>

#include "json/ObjectKeyCache.h"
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
  // Each scanner advances the cursor; the "rest of" scanners start just after
  // the value's first character, which scanValue has consumed.
  bool scanValue(id& value);
  bool scanRestOfTrue(id& value);
  bool scanRestOfFalse(id& value);
  bool scanRestOfNull(id& value);
  bool scanRestOfArray(id& value);
  bool scanRestOfDictionary(id& value);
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
  // Held only while a call runs: the elements of the arrays and the members
  // of the objects still open, so that each container is made once at its
  // final size; and the keys met so far.
  std::vector<id> pending;
  std::vector<NSDictionary::Entry> pendingMembers;
  ObjectKeyCache keys;
  // The parsed values' blocks: a document's values are mostly made and freed
  // together, so they share a few chunks instead of a heap block each.
  ObjectArena arena;
};
