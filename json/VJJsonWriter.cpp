#include "json/VJJsonWriter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "json/StringScanning.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSNull.h"

namespace {

constexpr std::size_t kInitialOutputCapacity = 128;

// An object standing in for a value: nothing when it has no usable stand-in.
// A proxy that answers itself would otherwise be written forever.
id proxiedValue(const NSObject* value) {
  auto* proxy = dynamic_cast<const VJJsonProxying*>(value);
  if (!proxy) return nullptr;
  id standIn = proxy->proxyForJson();
  return standIn.get() == value ? nullptr : standIn;
}

void appendEscaped(char byte, std::string& out) {
  switch (byte) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: out += stringWithFormat("\\u%04x", static_cast<unsigned>(byte));
  }
}

// Non-strings sort first so that the writer meets (and refuses) them at once.
bool keyPrecedes(const NSDictionary::Entry& a, const NSDictionary::Entry& b) {
  auto* left = dynamic_cast<const NSString*>(a.key.get());
  auto* right = dynamic_cast<const NSString*>(b.key.get());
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
  depth = 0;
  std::string out;
  out.reserve(kInitialOutputCapacity);
  if (!appendValue(value, out)) return nullptr;
  return std::make_shared<NSString>(std::move(out));
}

bool VJJsonWriter::appendValue(const NSObject* value, std::string& out) {
  switch (kinds_.kindOf(value)) {
    case JsonValueKind::Dictionary: return appendDictionary(static_cast<const NSDictionary&>(*value), out);
    case JsonValueKind::Array: return appendArray(static_cast<const NSArray&>(*value), out);
    case JsonValueKind::String: appendString(static_cast<const NSString&>(*value), out); return true;
    case JsonValueKind::Number:
      return appendNumber(static_cast<const NSNumber&>(*value), out) || unsupported(value);
    case JsonValueKind::Null: out += "null"; return true;
    case JsonValueKind::Proxy:
      if (id standIn = proxiedValue(value)) return appendValue(standIn.get(), out);
      return unsupported(value);
    case JsonValueKind::Unsupported: break;
  }
  return unsupported(value);
}

bool VJJsonWriter::unsupported(const NSObject* value) {
  addErrorWithCode(VJJsonErrorUnsupportedValue, stringWithFormat("JSON serialisation not supported for %@",
                                                                 value ? value->className() : "(null)"));
  return false;
}

bool VJJsonWriter::appendNumber(const NSNumber& number, std::string& out) {
  if (std::string_view(number.objCType()) == "c") {
    out += number.boolValue() ? "true" : "false";
    return true;
  }
  // NaN and the infinities have no JSON form; writing their names would give
  // text that no parser reads back.
  if (!std::isfinite(number.doubleValue())) return false;
  out += number.stringValue();
  return true;
}

bool VJJsonWriter::appendArray(const NSArray& array, std::string& out) {
  if (!enterContainer()) return false;
  out += '[';
  bool first = true;
  for (const id& element : array) {
    if (!first) out += ',';
    first = false;
    if (humanReadable_) appendIndent(out);
    if (!appendValue(element.get(), out)) return false;
  }
  leaveContainer();
  if (humanReadable_ && array.count() > 0) appendIndent(out);
  out += ']';
  return true;
}

bool VJJsonWriter::appendDictionary(const NSDictionary& dictionary, std::string& out) {
  if (!enterContainer()) return false;
  out += '{';
  bool written = true;
  bool first = true;
  auto appendEach = [&](const auto& entries) {
    for (const NSDictionary::Entry& entry : entries) {
      if (!appendMember(entry, first, out)) return false;
      first = false;
    }
    return true;
  };
  if (sortKeys_) {
    std::vector<std::reference_wrapper<const NSDictionary::Entry>> sorted(dictionary.begin(), dictionary.end());
    std::stable_sort(sorted.begin(), sorted.end(), keyPrecedes);
    written = appendEach(sorted);
  } else {
    written = appendEach(dictionary);
  }
  if (!written) return false;
  leaveContainer();
  if (humanReadable_ && dictionary.count() > 0) appendIndent(out);
  out += '}';
  return true;
}

bool VJJsonWriter::appendMember(const NSDictionary::Entry& entry, bool first, std::string& out) {
  if (!first) out += ',';
  if (humanReadable_) appendIndent(out);
  const NSString* key = kinds_.kindOf(entry.key.get()) == JsonValueKind::String
                           ? static_cast<const NSString*>(entry.key.get())
                           : nullptr;
  if (!key) {
    addErrorWithCode(VJJsonErrorUnsupportedValue, "JSON object key must be string");
    return false;
  }
  appendString(*key, out);
  out += humanReadable_ ? " : " : ":";
  if (!appendValue(entry.value.get(), out)) {
    addErrorWithCode(VJJsonErrorUnsupportedValue, stringWithFormat("Unsupported value for key %@ in object", key));
    return false;
  }
  return true;
}

void VJJsonWriter::appendString(const NSString& string, std::string& out) {
  const std::string& text = string.str();
  const char* p = text.c_str();
  const char* end = p + text.size();
  out += '"';
  // Every byte that needs escaping is ASCII, so UTF-8 runs between them are
  // copied whole; most strings are a single run.
  for (;;) {
    const char* stop = findJsonStringStop(p, end);
    out.append(p, stop);
    if (stop == end) break;
    appendEscaped(*stop, out);
    p = stop + 1;
  }
  out += '"';
}

void VJJsonWriter::appendIndent(std::string& out) const {
  out += '\n';
  out.append(2 * depth, ' ');
}
