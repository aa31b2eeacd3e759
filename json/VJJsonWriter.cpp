#include "json/VJJsonWriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "json/StringScanning.h"
#include "platform/NSFormat.h"
#include "platform/NSNull.h"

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
bool keyPrecedes(const NSDictionary::Entry* a, const NSDictionary::Entry* b) {
  auto* left = dynamic_cast<const NSString*>(a->key.get());
  auto* right = dynamic_cast<const NSString*>(b->key.get());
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
  if (auto* dictionary = dynamic_cast<const NSDictionary*>(value)) return appendDictionary(*dictionary, out);
  if (auto* array = dynamic_cast<const NSArray*>(value)) return appendArray(*array, out);
  if (auto* string = dynamic_cast<const NSString*>(value)) {
    appendString(*string, out);
    return true;
  }
  if (auto* number = dynamic_cast<const NSNumber*>(value)) {
    return appendNumber(*number, out) || unsupported(value);
  }
  if (isKindOf<NSNull>(value)) {
    out += "null";
    return true;
  }
  if (id standIn = proxiedValue(value)) return appendValue(standIn.get(), out);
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
  const char* separator = humanReadable_ ? " : " : ":";
  std::vector<const NSDictionary::Entry*> entries;
  entries.reserve(dictionary.count());
  for (const auto& entry : dictionary) entries.push_back(&entry);
  if (sortKeys_) std::stable_sort(entries.begin(), entries.end(), keyPrecedes);
  bool first = true;
  for (const auto* entry : entries) {
    if (!first) out += ',';
    first = false;
    if (humanReadable_) appendIndent(out);
    auto* key = dynamic_cast<const NSString*>(entry->key.get());
    if (!key) {
      addErrorWithCode(VJJsonErrorUnsupportedValue, "JSON object key must be string");
      return false;
    }
    appendString(*key, out);
    out += separator;
    if (!appendValue(entry->value.get(), out)) {
      addErrorWithCode(VJJsonErrorUnsupportedValue, stringWithFormat("Unsupported value for key %@ in object", key));
      return false;
    }
  }
  leaveContainer();
  if (humanReadable_ && dictionary.count() > 0) appendIndent(out);
  out += '}';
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
