/*
 * Turns a tree of values into JSON text without recursing into arrays and objects. appendValue
 * alternates between appendValueStart, which writes a scalar or an opening bracket, and
 * appendUpToNextValue, which carries on the innermost open container until it closes or meets a
 * value that must itself be started. Open containers and the sorted members of open dictionaries
 * live in two stacks kept on the writer and reused by later calls, so both must be empty again
 * when a call ends. A failure at any level goes through giveUpOpenContainers, which unwinds them.
 */
#include "json/VJJsonWriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/JSONStringWriting.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/ReleaseAhead.h"

namespace {

// How many values ahead of the one being written the next is fetched: a
// large tree is written at the pace of memory, each value touched first
// when its kind is looked up.
constexpr std::size_t kPrefetchDistance = 4;

// An object standing in for a value: nothing when it has no usable stand-in.
// A proxy that answers itself would otherwise be written forever.
id proxiedValue(const NSObject* value) {
  auto* proxy = dynamic_cast<const VJJsonProxying*>(value);
  if (!proxy) return nullptr;
  id standIn = proxy->proxyForJson();
  return standIn.get() == value ? nullptr : standIn;
}

// Non-strings sort first so that the writer meets (and refuses) them at once.
bool keyPrecedes(const NSDictionary::Entry* a, const NSDictionary::Entry* b) {
  auto* left = dynamic_cast<const NSString*>(a->key.get());
  auto* right = dynamic_cast<const NSString*>(b->key.get());
  // Two non-strings precede neither each other nor themselves, which keeps this the strict
  // ordering that the sort requires.
  if (!left || !right) return !left && right;
  return left->compare(*right) == NSOrderedAscending;
}

}  // namespace

std::shared_ptr<NSString> VJJsonWriter::stringWithObject(const NSObject* value) {
  if (isKindOf<NSDictionary>(value) || isKindOf<NSArray>(value)) return stringWithFragment(value);
  if (id standIn = proxiedValue(value)) {
    if (auto text = stringWithObject(standIn.get())) return text;
  }
  clearErrorTrace();
  addErrorWithCode(VJJsonErrorWrongTopLevelKind, "Not valid type for JSON");
  return nullptr;
}

std::shared_ptr<NSString> VJJsonWriter::stringWithFragment(const NSObject* value) {
  clearErrorTrace();
  // A failed call abandons its open containers without leaving each one, so the depth has to start
  // afresh here.
  depth = 0;
  TextOutput out;
  if (!appendValue(value, out)) return nullptr;
  return std::make_shared<NSString>(std::string(out.text()));
}

bool VJJsonWriter::appendValue(const NSObject* value, TextOutput& out) {
  JsonValueKind kind = kinds_.kindOf(value);
  // For [1,[2],3] the start opens the outer array, the inner loop writes 1 and hands back [2], and
  // the outer loop opens that. The inner loop then writes 2, closes [2], resumes the outer array
  // with 3 and closes it. A scalar at the top level opens nothing, so the empty stack ends the
  // call at once.
  for (;;) {
    if (!appendValueStart(value, kind, out)) return giveUpOpenContainers();
    for (;;) {
      if (openContainers.empty()) return true;
      ContainerStep step = appendUpToNextValue(value, kind, out);
      if (step == ContainerStep::Failed) return giveUpOpenContainers();
      if (step == ContainerStep::ValueFollows) break;
    }
  }
}

bool VJJsonWriter::appendValueStart(const NSObject* value, JsonValueKind kind, TextOutput& out) {
  id standIn;
  while (kind == JsonValueKind::Proxy) {
    id next = proxiedValue(value);
    if (!next) return unsupported(value);
    standIn = std::move(next);
    value = standIn.get();
    kind = kinds_.kindOf(value);
  }
  if (kind == JsonValueKind::Dictionary || kind == JsonValueKind::Array) {
    return openContainer(value, kind, std::move(standIn), out);
  }
  return appendScalar(value, kind, out);
}

bool VJJsonWriter::appendScalar(const NSObject* value, JsonValueKind kind, TextOutput& out) {
  switch (kind) {
    case JsonValueKind::String: appendString(static_cast<const NSString&>(*value), out); return true;
    case JsonValueKind::Number:
      return appendNumber(static_cast<const NSNumber&>(*value), out) || unsupported(value);
    case JsonValueKind::Decimal: static_cast<const NSDecimalNumber&>(*value).putText(out); return true;
    case JsonValueKind::Null: out.put("null"); return true;
    default: return unsupported(value);
  }
}

bool VJJsonWriter::openContainer(const NSObject* container, JsonValueKind kind, id standIn, TextOutput& out) {
  // Refused before anything is pushed, so the errors that follow name only the enclosing objects.
  if (!enterContainer()) return false;
  OpenContainer& open = openContainers.emplace_back();
  open.standIn = std::move(standIn);
  if (kind == JsonValueKind::Array) {
    open.array = static_cast<const NSArray*>(container);
    open.count = open.array->count();
    out.put('[');
  } else {
    open.dictionary = static_cast<const NSDictionary*>(container);
    open.count = open.dictionary->count();
    if (sortKeys_) {
      // Each open object sorts just its own tail of the shared vector: if the outer one has three
      // members at 0 to 2, a nested one starts at 3. The pointers refer to the dictionary's own
      // entries, so it must not change until it is closed.
      open.sortedFrom = sortedMembers.size();
      for (const NSDictionary::Entry& entry : *open.dictionary) sortedMembers.push_back(&entry);
      std::stable_sort(sortedMembers.begin() + static_cast<std::ptrdiff_t>(open.sortedFrom), sortedMembers.end(),
                       keyPrecedes);
    }
    out.put('{');
  }
  return true;
}

VJJsonWriter::ContainerStep VJJsonWriter::appendUpToNextValue(const NSObject*& value, JsonValueKind& kind,
                                                              TextOutput& out) {
  OpenContainer& container = openContainers.back();
  // Scalars are written here; an array, an object or a proxy goes back to
  // the caller, which opens it.
  for (;;) {
    if (container.written == container.count) {
      // Leaving first puts the closing bracket one level further out than the members. An empty
      // container gets no line break and stays as [] or {}.
      leaveContainer();
      if (humanReadable_ && container.count > 0) appendIndent(out);
      out.put(container.array ? ']' : '}');
      if (container.dictionary && sortKeys_) sortedMembers.resize(container.sortedFrom);
      openContainers.pop_back();
      return ContainerStep::Closed;
    }
    // Counted before the value is written, so that the next call resumes at the following member
    // once a nested value is done.
    std::size_t index = container.written++;
    prefetchValue(container, index + kPrefetchDistance);
    if (index > 0) out.put(',');
    if (humanReadable_) appendIndent(out);
    if (container.array) {
      value = container.array->objects()[index].get();
    } else {
      const NSDictionary::Entry& member =
          sortKeys_ ? *sortedMembers[container.sortedFrom + index] : container.dictionary->entries()[index];
      if (kinds_.kindOf(member.key.get()) != JsonValueKind::String) {
        addErrorWithCode(VJJsonErrorUnsupportedValue, "JSON object key must be string");
        // Popped here because container.key does not belong to this member, and
        // giveUpOpenContainers would otherwise report it.
        openContainers.pop_back();
        return ContainerStep::Failed;
      }
      container.key = static_cast<const NSString*>(member.key.get());
      appendString(*container.key, out);
      out.put(humanReadable_ ? std::string_view(" : ") : std::string_view(":"));
      value = member.value.get();
    }
    kind = kinds_.kindOf(value);
    switch (kind) {
      case JsonValueKind::String:
      case JsonValueKind::Number:
      case JsonValueKind::Decimal:
      case JsonValueKind::Null:
        if (!appendScalar(value, kind, out)) return ContainerStep::Failed;
        break;
      // Unsupported kinds leave here as well; appendValueStart refuses them while this container
      // is still open, so its key is reported.
      default: return ContainerStep::ValueFollows;
    }
  }
}

bool VJJsonWriter::giveUpOpenContainers() {
  // Arrays add no error. For {"a":[{"b":NaN}]} the trace gets the unsupported number, then key b,
  // then key a.
  for (; !openContainers.empty(); openContainers.pop_back()) {
    const OpenContainer& container = openContainers.back();
    if (container.dictionary) {
      addErrorWithCode(VJJsonErrorUnsupportedValue,
                       stringWithFormat("Unsupported value for key %@ in object", container.key));
    }
  }
  // The entries belong to the caller's dictionaries, so no pointer to them may outlast the call.
  sortedMembers.clear();
  return false;
}

bool VJJsonWriter::unsupported(const NSObject* value) {
  addErrorWithCode(VJJsonErrorUnsupportedValue, stringWithFormat("JSON serialisation not supported for %@",
                                                                 value ? value->className() : "(null)"));
  return false;
}

bool VJJsonWriter::appendNumber(const NSNumber& number, TextOutput& out) {
  if (number.kind() == NSNumber::Kind::Bool) {
    out.put(number.boolValue() ? std::string_view("true") : std::string_view("false"));
    return true;
  }
  // NaN and the infinities have no JSON form; writing their names would give
  // text that no parser reads back.
  if (!std::isfinite(number.doubleValue())) return false;
  out.put(number.stringValue());
  return true;
}

void VJJsonWriter::appendString(const NSString& string, TextOutput& out) {
  writeJsonString(out, string.str(), JsonSolidus::Plain);
}

void VJJsonWriter::prefetchValue(const OpenContainer& container, std::size_t index) const {
  // The index runs ahead of the member being written: in a container of six, members 0 and 1 fetch
  // 4 and 5, and the rest fall past the end.
  if (index >= container.count) return;
  if (container.array) {
    release_ahead::fetch(container.array->objects()[index].get());
  } else {
    const NSDictionary::Entry& member =
        sortKeys_ ? *sortedMembers[container.sortedFrom + index] : container.dictionary->entries()[index];
    release_ahead::fetch(member.value.get());
  }
}

void VJJsonWriter::appendIndent(TextOutput& out) const {
  out.put('\n');
  out.putRepeated(' ', 2 * depth);
}
