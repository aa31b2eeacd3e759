#pragma once
// Ordered collections of objects.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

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
  std::size_t hash() const override { return objects_.size(); }

  std::size_t count() const { return objects_.size(); }
  // Nothing when the index is out of range.
  id objectAtIndex(std::size_t index) const { return index < objects_.size() ? objects_[index] : nullptr; }
  id operator[](std::size_t index) const { return objectAtIndex(index); }
  id firstObject() const { return objects_.empty() ? nullptr : objects_.front(); }
  id lastObject() const { return objects_.empty() ? nullptr : objects_.back(); }
  bool containsObject(const NSObject* object) const;
  // NSNotFound when absent; equality by isEqual.
  std::size_t indexOfObject(const NSObject* object) const;
  std::size_t indexOfObjectIdenticalTo(const NSObject* object) const;
  std::string componentsJoinedByString(std::string_view separator) const;
  std::shared_ptr<NSArray> sortedArrayUsingComparator(
      const std::function<NSComparisonResult(const id&, const id&)>& comparator) const;

  const std::vector<id>& objects() const { return objects_; }
  std::vector<id>::const_iterator begin() const { return objects_.begin(); }
  std::vector<id>::const_iterator end() const { return objects_.end(); }

  virtual std::shared_ptr<NSArray> copy() const;
  std::shared_ptr<NSMutableArray> mutableCopy() const;

 protected:
  std::vector<id> objects_;
};

class NSMutableArray : public NSArray {
 public:
  using NSArray::NSArray;
  static std::shared_ptr<NSMutableArray> array() { return std::make_shared<NSMutableArray>(); }
  static std::shared_ptr<NSMutableArray> arrayWithCapacity(std::size_t capacity) {
    auto a = std::make_shared<NSMutableArray>();
    a->objects_.reserve(capacity);
    return a;
  }
  NS_DECLARE_CLASS_NAMED("__NSArrayM")

  void addObject(id object) { objects_.push_back(std::move(object)); }
  void addObjectsFromArray(const NSArray& other) {
    objects_.insert(objects_.end(), other.objects().begin(), other.objects().end());
  }
  void insertObjectAtIndex(id object, std::size_t index);
  void removeObjectAtIndex(std::size_t index);
  void removeObject(const NSObject* object);
  void removeObjectIdenticalTo(const NSObject* object);
  void removeLastObject() {
    if (!objects_.empty()) objects_.pop_back();
  }
  void removeAllObjects() { objects_.clear(); }
  void replaceObjectAtIndex(std::size_t index, id object);
  void sortUsingComparator(const std::function<NSComparisonResult(const id&, const id&)>& comparator);
  std::vector<id>& mutableObjects() { return objects_; }
  std::shared_ptr<NSArray> copy() const override { return std::make_shared<NSArray>(objects_); }
};

// Describes any object at a nesting level, quoting strings as collections do.
std::string describeObject(const NSObject* object, int indentLevel);
