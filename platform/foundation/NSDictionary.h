#pragma once
// Keyed collections. Keys keep the order in which they were first inserted,
// so "the dictionary's own order" is stable; a key set again keeps its place.

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/MemberStorage.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"

class NSMutableDictionary;

class NSDictionary : public NSObject {
 public:
  struct Entry {
    id key;
    id value;
    std::size_t hash;
  };
  // Entries made when first looked at, taken as the constructor from a
  // vector of entries takes them.
  class LazyEntries : public LazyMembers<Entry> {
   public:
    void settled() final;

   private:
    friend class NSDictionary;
    NSDictionary* dictionary_ = nullptr;
  };

  NSDictionary() = default;
  // Pairs of (key, value).
  NSDictionary(std::initializer_list<std::pair<id, id>> pairs);
  // Takes over entries whose keys are set and whose hashes are their keys'
  // hash(), in order; a key
  // met again keeps its first place and its last value. Built this way, a
  // dictionary read in one go is allocated once at its final size.
  explicit NSDictionary(std::vector<Entry> entries);
  ~NSDictionary() override;
  static std::shared_ptr<NSDictionary> dictionary() { return std::make_shared<NSDictionary>(); }
  // String keys, the common case: {{"a", value}, ...}.
  // An immutable dictionary holding the other's entries, in its order.
  static std::shared_ptr<NSDictionary> dictionaryWithDictionary(const NSDictionary& other);
  static std::shared_ptr<NSDictionary> withStringKeys(std::initializer_list<std::pair<std::string, id>> pairs);

  NS_DECLARE_CLASS_NAMED("__NSDictionaryI")
  // "{\n    key = value;\n}"
  std::string description() const override;
  bool isEqual(const NSObject* other) const override;
  std::size_t hash() const override { return entries_.size(); }

  std::size_t count() const { return entries_.size(); }
  id objectForKey(const NSObject* key) const;
  id objectForKey(const id& key) const { return objectForKey(key.get()); }
  // Looks a string key up without making a string object.
  id objectForKey(std::string_view key) const;
  id objectForKey(const char* key) const { return objectForKey(std::string_view(key)); }
  id operator[](std::string_view key) const { return objectForKey(key); }
  std::shared_ptr<NSArray> allKeys() const;
  std::shared_ptr<NSArray> allValues() const;
  std::span<const Entry> entries() const { return entries_.view(); }
  const Entry* begin() const { return entries_.begin(); }
  const Entry* end() const { return entries_.end(); }

  virtual std::shared_ptr<NSDictionary> copy() const;
  std::shared_ptr<NSMutableDictionary> mutableCopy() const;

 protected:
  // Takes over `count` entries constructed at `entries`, in the dictionary's
  // own memory block, as the constructor from a vector of entries does.
  NSDictionary(Entry* entries, std::size_t count);
  explicit NSDictionary(std::unique_ptr<LazyEntries> entries);

  void set(id key, id value);
  void remove(const NSObject* key);
  void removeAll() {
    entries_.change([](std::vector<Entry>& entries) { entries.clear(); });
    table_.clear();
  }
  void reserveEntries(std::size_t n) {
    entries_.change([&](std::vector<Entry>& entries) { entries.reserve(n); });
  }

 private:
  static std::unique_ptr<LazyMembers<Entry>> bindTo(std::unique_ptr<LazyEntries> entries, NSDictionary* dictionary);
  template <class Equal>
  std::size_t find(std::size_t hash, Equal&& equal) const;
  void rebuildTable();
  void insertIntoTable(std::size_t entryIndex);
  bool hasRepeatedKey() const;
  // The entries taken over are in place; sets a repeated key's last value
  // in its first place.
  void indexTakenEntries();

  MemberStorage<Entry> entries_;
  // Open-addressed index into entries_ (index + 1, 0 = empty); kept only once
  // the dictionary outgrows a linear scan.
  std::vector<std::uint32_t> table_;
};

class NSMutableDictionary : public NSDictionary {
 public:
  using NSDictionary::NSDictionary;
  static std::shared_ptr<NSMutableDictionary> dictionary() { return std::make_shared<NSMutableDictionary>(); }
  static std::shared_ptr<NSMutableDictionary> dictionaryWithCapacity(std::size_t capacity) {
    auto d = std::make_shared<NSMutableDictionary>();
    d->reserveEntries(capacity);
    return d;
  }
  NS_DECLARE_CLASS_NAMED("__NSDictionaryM")

  // A null value removes the key, as setting nil through key-value coding does.
  void setObjectForKey(id value, id key);
  void setObjectForKey(id value, std::string_view key) { setObjectForKey(std::move(value), NSStr(std::string(key))); }
  void removeObjectForKey(const NSObject* key) { remove(key); }
  void removeObjectForKey(std::string_view key);
  void removeAllObjects() { removeAll(); }
  void addEntriesFromDictionary(const NSDictionary& other);
  std::shared_ptr<NSDictionary> copy() const override;
};
