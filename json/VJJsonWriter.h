#pragma once
// Writes dictionaries, arrays, strings, numbers and null as JSON text,
// compact or indented, with object keys in the dictionary's own order or
// sorted. Every failure returns nothing and leaves the error trace.

#include <string>
#include <vector>

#include "json/JsonValueKind.h"
#include "json/VJJsonBase.h"
#include "json/VJJsonProtocols.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/TextOutput.h"

class VJJsonWriter : public VJJsonBase, public VJJsonWriterProtocol {
 public:
  NS_DECLARE_CLASS(VJJsonWriter)

  // A dictionary or an array (or an object whose proxy is one) as a complete text.
  std::shared_ptr<NSString> stringWithObject(const NSObject* value) override;
  // Any value the writer accepts.
  std::shared_ptr<NSString> stringWithFragment(const NSObject* value);

  bool humanReadable() const override { return humanReadable_; }
  void setHumanReadable(bool humanReadable) override { humanReadable_ = humanReadable; }
  bool sortKeys() const override { return sortKeys_; }
  void setSortKeys(bool sortKeys) override { sortKeys_ = sortKeys; }

 private:
  // An array or object whose members are being written.
  struct OpenContainer {
    const NSArray* array = nullptr;  // or else
    const NSDictionary* dictionary = nullptr;
    std::size_t count = 0;
    std::size_t written = 0;
    // Where an object's members stand in `sortedMembers` when keys are sorted.
    std::size_t sortedFrom = 0;
    // The key of the member being written.
    const NSString* key = nullptr;
    // A proxy's stand-in, kept alive while it is written.
    id standIn;
  };

  // Arrays and objects are written in a loop rather than by recursion: the
  // containers still open wait on `openContainers`, so that a tree nested
  // however deep cannot exhaust the call stack.
  bool appendValue(const NSObject* value, TextOutput& out);
  // A whole scalar, or only the opening bracket of an array or object, which
  // goes on `openContainers`.
  bool appendValueStart(const NSObject* value, JsonValueKind kind, TextOutput& out);
  bool appendScalar(const NSObject* value, JsonValueKind kind, TextOutput& out);
  bool openContainer(const NSObject* container, JsonValueKind kind, id standIn, TextOutput& out);
  // Writes the innermost container's members up to the next whose value is
  // not a scalar, and hands over that value, or else closes the container.
  // A failure of the container's own pops it; one of a value leaves it open.
  enum class ContainerStep { Closed, ValueFollows, Failed };
  ContainerStep appendUpToNextValue(const NSObject*& value, JsonValueKind& kind, TextOutput& out);
  // Adds the error of each object still open, innermost first; always false.
  bool giveUpOpenContainers();
  void appendString(const NSString& string, TextOutput& out);
  bool appendNumber(const NSNumber& number, TextOutput& out);
  // Starts the fetch of the object of a value still to come, if there is one.
  void prefetchValue(const OpenContainer& container, std::size_t index) const;
  // A line feed and two spaces per open container.
  void appendIndent(TextOutput& out) const;
  bool unsupported(const NSObject* value);

  bool sortKeys_ = false;
  bool humanReadable_ = false;
  JsonValueKinds kinds_;
  std::vector<OpenContainer> openContainers;
  std::vector<const NSDictionary::Entry*> sortedMembers;
};
