/*
 * Prints, compares, searches, sorts and edits arrays of object handles. Reads go through the
 * array's MemberStorage, which makes lazy members on the first look. Edits that alter the number
 * of members run inside its change call, while replacing and sorting write through members and
 * leave the storage where it is. Printing is one recursive function that carries the nesting level
 * through arrays and dictionaries.
 */
#include "platform/foundation/NSArray.h"

#include <algorithm>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NestedRelease.h"
#include "platform/foundation/ReleaseAhead.h"

namespace {

// Empty text is quoted because it would otherwise print as nothing. Bytes from 0x80 up count as
// plain, so UTF-8 letters alone do not force quotes, while a space or a hyphen does.
bool needsQuotes(const std::string& text) {
  if (text.empty()) return true;
  return !std::all_of(text.begin(), text.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '.' || c == '$' || c == '/' || c == ':' || u >= 0x80;
  });
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

// Containers recurse one level deeper. At level 1 members are indented by 8 spaces and the closing
// bracket by 4; the opening bracket gets no padding, since the caller has already written what
// precedes it on that line.
std::string describeObject(const NSObject* object, int indentLevel) {
  if (!object) return "(null)";
  std::string pad(static_cast<std::size_t>(indentLevel) * 4, ' ');
  std::string inner(static_cast<std::size_t>(indentLevel + 1) * 4, ' ');
  if (auto* string = dynamic_cast<const NSString*>(object)) {
    return needsQuotes(string->str()) ? quoted(string->str()) : string->str();
  }
  if (auto* array = dynamic_cast<const NSArray*>(object)) {
    if (array->count() == 0) return "(\n" + pad + ")";
    std::string out = "(\n";
    for (std::size_t i = 0; i < array->count(); ++i) {
      out += inner + describeObject(array->objectAtIndex(i).get(), indentLevel + 1);
      out += i + 1 < array->count() ? ",\n" : "\n";
    }
    return out + pad + ")";
  }
  if (auto* dictionary = dynamic_cast<const NSDictionary*>(object)) {
    std::string out = "{\n";
    for (const auto& entry : *dictionary) {
      out += inner + describeObject(entry.key.get(), indentLevel + 1) + " = " +
             describeObject(entry.value.get(), indentLevel + 1) + ";\n";
    }
    return out + pad + "}";
  }
  return object->description();
}

NSArray::~NSArray() {
  NestedRelease release;
  if (release.mustHandOn()) {
    // madeMembers is used rather than members because the latter would settle the storage and so
    // make lazy members just to release them.
    for (id& object : objects_.madeMembers()) NestedRelease::handOn(object);
    return;
  }
  releaseAhead(objects_.madeMembers(), [](id& object) -> id& { return object; });
}

std::string NSArray::description() const { return describeObject(this, 0); }

bool NSArray::isEqual(const NSObject* other) const {
  auto* array = dynamic_cast<const NSArray*>(other);
  if (!array || array->count() != count()) return false;
  for (std::size_t i = 0; i < count(); ++i) {
    const id& a = objects_[i];
    const id& b = array->objects_[i];
    // Identical pointers, two nulls included, match without a call; a null on this side against an
    // object makes the arrays unequal.
    if (a != b && !(a && a->isEqual(b.get()))) return false;
  }
  return true;
}

std::size_t NSArray::indexOfObject(const NSObject* object) const {
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    // The pointer test comes first, so a null argument can match an empty slot, and isEqual is
    // asked only of slots that hold an object.
    if (objects_[i].get() == object || (objects_[i] && objects_[i]->isEqual(object))) return i;
  }
  return NSNotFound;
}

bool NSArray::containsObject(const NSObject* object) const { return indexOfObject(object) != NSNotFound; }

std::size_t NSArray::indexOfObjectIdenticalTo(const NSObject* object) const {
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i].get() == object) return i;
  }
  return NSNotFound;
}

std::string NSArray::componentsJoinedByString(std::string_view separator) const {
  std::string out;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (i) out += separator;
    out += objects_[i] ? objects_[i]->description() : "";
  }
  return out;
}

std::shared_ptr<NSArray> NSArray::sortedArrayUsingComparator(
    const std::function<NSComparisonResult(const id&, const id&)>& comparator) const {
  // Sorting a copy of the handles leaves this array in its order. Only NSOrderedAscending counts
  // as "before", and the stable sort keeps members that compare the same in their first order.
  std::vector<id> sorted(begin(), end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const id& a, const id& b) { return comparator(a, b) == NSOrderedAscending; });
  return std::make_shared<NSArray>(std::move(sorted));
}

// Returns this same array rather than a duplicate: NSArray itself offers no editing, and
// NSMutableArray overrides copy. shared_from_this needs the array to be owned by a shared_ptr.
std::shared_ptr<NSArray> NSArray::copy() const {
  return std::const_pointer_cast<NSArray>(std::static_pointer_cast<const NSArray>(shared_from_this()));
}

std::shared_ptr<NSMutableArray> NSArray::mutableCopy() const {
  return std::make_shared<NSMutableArray>(std::vector<id>(begin(), end()));
}

void NSMutableArray::insertObjectAtIndex(id object, std::size_t index) {
  objects_.change([&](std::vector<id>& objects) {
    // An index past the end is clamped: inserting at 9 into three objects appends a fourth.
    objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(std::min(index, objects.size())), std::move(object));
  });
}

void NSMutableArray::removeObjectAtIndex(std::size_t index) {
  if (index >= objects_.size()) return;
  objects_.change(
      [&](std::vector<id>& objects) { objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(index)); });
}

void NSMutableArray::removeObject(const NSObject* object) {
  objects_.change([&](std::vector<id>& objects) {
    std::erase_if(objects, [&](const id& o) { return o.get() == object || (o && o->isEqual(object)); });
  });
}

void NSMutableArray::removeObjectIdenticalTo(const NSObject* object) {
  objects_.change(
      [&](std::vector<id>& objects) { std::erase_if(objects, [&](const id& o) { return o.get() == object; }); });
}

void NSMutableArray::replaceObjectAtIndex(std::size_t index, id object) {
  if (index < objects_.size()) objects_.members()[index] = std::move(object);
}

void NSMutableArray::sortUsingComparator(const std::function<NSComparisonResult(const id&, const id&)>& comparator) {
  auto objects = objects_.members();
  std::stable_sort(objects.begin(), objects.end(),
                   [&](const id& a, const id& b) { return comparator(a, b) == NSOrderedAscending; });
}
