/*
 * Declares an array read through its index, its iterators or a span, and a subclass that adds
 * editing. Both keep their handles in one protected MemberStorage, so the subclass edits the very
 * members the base reads. Calls that change the number of members go through change, after which
 * earlier pointers, iterators and spans may no longer be valid.
 */
#pragma once
// Ordered collections of objects.

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/MemberStorage.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"

class NSMutableArray;

class NSArray : public NSObject {
 public:
  NSArray() = default;
  explicit NSArray(std::vector<id> objects) : objects_(std::move(objects)) {}
  ~NSArray() override;
  static std::shared_ptr<NSArray> array() { return std::make_shared<NSArray>(); }
  static std::shared_ptr<NSArray> arrayWithObjects(std::initializer_list<id> objects) {
    return std::make_shared<NSArray>(std::vector<id>(objects));
  }

  NS_DECLARE_CLASS_NAMED("__NSArrayI")
  // The platform's property-list style: "(\n    a,\n    b\n)".
  std::string description() const override;
  bool isEqual(const NSObject* other) const override;
  // Equal arrays have equal counts, so this agrees with isEqual without hashing the members;
  // arrays of one length all share a hash.
  std::size_t hash() const override { return objects_.size(); }

  std::size_t count() const { return objects_.size(); }
  // Nothing when the index is out of range.
  id objectAtIndex(std::size_t index) const { return index < objects_.size() ? objects_[index] : nullptr; }
  id operator[](std::size_t index) const { return objectAtIndex(index); }
  // The storage's front reads its first slot unchecked, so emptiness is tested before.
  id firstObject() const { return objects_.empty() ? nullptr : objects_.front(); }
  id lastObject() const { return objects_.empty() ? nullptr : objects_.back(); }
  bool containsObject(const NSObject* object) const;
  // NSNotFound when absent; equality by isEqual.
  std::size_t indexOfObject(const NSObject* object) const;
  std::size_t indexOfObjectIdenticalTo(const NSObject* object) const;
  std::string componentsJoinedByString(std::string_view separator) const;
  std::shared_ptr<NSArray> sortedArrayUsingComparator(
      const std::function<NSComparisonResult(const id&, const id&)>& comparator) const;

  // A view into the storage rather than a copy, so it must not outlive the array or a change in
  // the number of members.
  std::span<const id> objects() const { return objects_.view(); }
  const id* begin() const { return objects_.begin(); }
  const id* end() const { return objects_.end(); }

  // Virtual so that a mutable array reached through an NSArray pointer yields a fixed duplicate
  // instead of itself.
  virtual std::shared_ptr<NSArray> copy() const;
  std::shared_ptr<NSMutableArray> mutableCopy() const;

 protected:
  // Takes over `count` objects constructed at `objects`, in the array's own
  // memory block.
  NSArray(id* objects, std::size_t count) : objects_(objects, count) {}
  // Objects that `objects` makes when they are first looked at.
  explicit NSArray(std::unique_ptr<LazyMembers<id>> objects) : objects_(std::move(objects)) {}

  MemberStorage<id> objects_;
};

class NSMutableArray : public NSArray {
 public:
  using NSArray::NSArray;
  // Hides the base function of this name, which would make an immutable array.
  static std::shared_ptr<NSMutableArray> array() { return std::make_shared<NSMutableArray>(); }
  static std::shared_ptr<NSMutableArray> arrayWithCapacity(std::size_t capacity) {
    auto a = std::make_shared<NSMutableArray>();
    // reserve may move the vector's buffer; change re-reads its address and size afterwards, and
    // the count stays 0.
    a->objects_.change([&](std::vector<id>& objects) { objects.reserve(capacity); });
    return a;
  }
  NS_DECLARE_CLASS_NAMED("__NSArrayM")

  void addObject(id object) {
    objects_.change([&](std::vector<id>& objects) { objects.push_back(std::move(object)); });
  }
  void addObjectsFromArray(const NSArray& other) {
    objects_.change([&](std::vector<id>& objects) { objects.insert(objects.end(), other.begin(), other.end()); });
  }
  void insertObjectAtIndex(id object, std::size_t index);
  void removeObjectAtIndex(std::size_t index);
  void removeObject(const NSObject* object);
  void removeObjectIdenticalTo(const NSObject* object);
  void removeLastObject() {
    // pop_back on an empty vector is undefined, hence the test.
    if (!objects_.empty()) objects_.change([](std::vector<id>& objects) { objects.pop_back(); });
  }
  void removeAllObjects() {
    objects_.change([](std::vector<id>& objects) { objects.clear(); });
  }
  void replaceObjectAtIndex(std::size_t index, id object);
  void sortUsingComparator(const std::function<NSComparisonResult(const id&, const id&)>& comparator);
  // Lets callers swap or reorder members directly; the span cannot add or remove any.
  std::span<id> mutableObjects() { return objects_.members(); }
  std::shared_ptr<NSArray> copy() const override {
    // Copies the handles, so later edits here do not reach the result, while the objects
    // themselves are shared.
    return std::make_shared<NSArray>(std::vector<id>(begin(), end()));
  }
};

// Describes any object at a nesting level, quoting strings as collections do.
std::string describeObject(const NSObject* object, int indentLevel);
