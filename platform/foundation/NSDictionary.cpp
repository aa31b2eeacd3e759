/*
 * Keeps entries in the order their keys were first set and finds them by stored hash, scanning up
 * to 16 entries and probing table_ beyond that. Lookups, set and remove all go through find, which
 * answers a position in entries_. Since table_ stores positions, a change that moves entries has
 * to be followed by rebuildTable, while an append may add just one slot. Entries handed over in
 * bulk pass through indexTakenEntries, which merges repeated keys before the index is built.
 */
#include "platform/foundation/NSDictionary.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/foundation/NestedRelease.h"
#include "platform/foundation/ReleaseAhead.h"

namespace {
// A scan comparing stored hashes beats an index for small dictionaries, and
// skips its allocation; most parsed objects have fewer members than this.
constexpr std::size_t kLinearLimit = 16;
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

std::size_t hashOf(const NSObject* key) { return key ? key->hash() : 0; }
}  // namespace

NSDictionary::NSDictionary(std::initializer_list<std::pair<id, id>> pairs) {
  for (const auto& [key, value] : pairs) set(key, value);
}

NSDictionary::NSDictionary(std::vector<Entry> entries) : entries_(std::move(entries)) { indexTakenEntries(); }

NSDictionary::NSDictionary(Entry* entries, std::size_t count) : entries_(entries, count) { indexTakenEntries(); }

// Nothing is indexed here: settled() does that, so constructing from lazy entries neither compares
// keys nor builds a table.
NSDictionary::NSDictionary(std::unique_ptr<LazyEntries> entries) : entries_(bindTo(std::move(entries), this)) {}

std::unique_ptr<LazyMembers<NSDictionary::Entry>> NSDictionary::bindTo(std::unique_ptr<LazyEntries> entries,
                                                                       NSDictionary* dictionary) {
  // Only the address is stored, as the dictionary is still being constructed when this runs in its
  // member initializer. The pointer doesn't own the dictionary.
  entries->dictionary_ = dictionary;
  return entries;
}

void NSDictionary::LazyEntries::settled() { dictionary_->indexTakenEntries(); }

void NSDictionary::indexTakenEntries() {
  if (hasRepeatedKey()) {
    std::vector<Entry> given;
    // The entries are moved out and set again one by one, so (a,1), (b,2), (a,3) ends as a=3, b=2.
    // table_ has not been built yet, so no old positions can mislead find meanwhile.
    entries_.change([&](std::vector<Entry>& entries) {
      given.swap(entries);
      entries.reserve(given.size());
    });
    for (auto& entry : given) set(std::move(entry.key), std::move(entry.value));
    return;
  }
  rebuildTable();
}

NSDictionary::~NSDictionary() {
  NestedRelease release;
  // When the members must be handed on, keys go as well as values, and the release ahead below is
  // skipped.
  if (release.mustHandOn()) {
    for (Entry& entry : entries_.madeMembers()) {
      NestedRelease::handOn(entry.key);
      NestedRelease::handOn(entry.value);
    }
    return;
  }
  // Keys are mostly shared between dictionaries, so only values are fetched ahead.
  releaseAhead(entries_.madeMembers(), [](Entry& entry) -> id& { return entry.value; });
}

bool NSDictionary::hasRepeatedKey() const {
  // The hash test comes first because it is cheap and spares most isEqual calls; keys that are the
  // same object need no call either.
  auto sameKey = [](const Entry& a, const Entry& b) {
    return a.hash == b.hash && (a.key == b.key || a.key->isEqual(b.key.get()));
  };
  std::span<const Entry> entries = entries_.view();
  // At most 16 * 15 / 2 = 120 pairs, compared without allocating.
  if (entries.size() <= kLinearLimit) {
    for (std::size_t i = 1; i < entries.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (sameKey(entries[i], entries[j])) return true;
      }
    }
    return false;
  }
  std::vector<const Entry*> byHash;
  byHash.reserve(entries.size());
  for (const auto& entry : entries) byHash.push_back(&entry);
  // Sorting pointers brings equal hashes together and leaves the entries themselves in their
  // order.
  std::sort(byHash.begin(), byHash.end(), [](const Entry* a, const Entry* b) { return a->hash < b->hash; });
  for (std::size_t i = 0; i < byHash.size(); ++i) {
    // Different keys may share a hash, so every pair within a run of equal hashes is compared, not
    // just neighbours.
    for (std::size_t j = i + 1; j < byHash.size() && byHash[j]->hash == byHash[i]->hash; ++j) {
      if (sameKey(*byHash[i], *byHash[j])) return true;
    }
  }
  return false;
}

std::shared_ptr<NSDictionary> NSDictionary::withStringKeys(std::initializer_list<std::pair<std::string, id>> pairs) {
  auto dictionary = std::make_shared<NSDictionary>();
  for (const auto& [key, value] : pairs) dictionary->set(NSStr(key), value);
  return dictionary;
}

// Answers the position of the matching entry or kNotFound. `equal` is called only for keys whose
// stored hash matches, so the hash passed in must be computed the way the stored ones were.
template <class Equal>
std::size_t NSDictionary::find(std::size_t hash, Equal&& equal) const {
  std::span<const Entry> entries = entries_.view();  // made before the index, which is made from them
  if (table_.empty()) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].hash == hash && equal(entries[i].key.get())) return i;
    }
    return kNotFound;
  }
  // The table size is a power of two, so the mask acts as a remainder: with 64 slots, hash 130
  // starts at slot 2.
  std::size_t mask = table_.size() - 1;
  // The loop ends because the table has at least two slots per entry, so a probe meets an empty
  // one.
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    std::uint32_t stored = table_[slot];
    if (stored == 0) return kNotFound;
    const Entry& entry = entries[stored - 1];
    if (entry.hash == hash && equal(entry.key.get())) return stored - 1;
  }
}

// Expects a free slot and a key not yet indexed; it checks neither.
void NSDictionary::insertIntoTable(std::size_t entryIndex) {
  std::size_t mask = table_.size() - 1;
  std::size_t slot = entries_[entryIndex].hash & mask;
  while (table_[slot] != 0) slot = (slot + 1) & mask;
  table_[slot] = static_cast<std::uint32_t>(entryIndex + 1);
}

void NSDictionary::rebuildTable() {
  table_.clear();
  if (entries_.size() <= kLinearLimit) return;
  // At least two slots per entry: 17 entries need 34, so 16 doubles to 32 and then 64.
  std::size_t size = 16;
  while (size < entries_.size() * 2) size *= 2;
  table_.assign(size, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) insertIntoTable(i);
}

id NSDictionary::objectForKey(const NSObject* key) const {
  if (!key) return nullptr;
  std::size_t at = find(key->hash(), [&](const NSObject* k) { return k == key || k->isEqual(key); });
  return at == kNotFound ? nullptr : entries_[at].value;
}

id NSDictionary::objectForKey(std::string_view key) const {
  // Finds a key only if its stored hash equals std::hash of the same characters; a key of another
  // class with that hash is passed over by the cast.
  std::size_t at = find(std::hash<std::string_view>()(key), [&](const NSObject* k) {
    auto* s = dynamic_cast<const NSString*>(k);
    return s && s->str() == key;
  });
  return at == kNotFound ? nullptr : entries_[at].value;
}

void NSDictionary::set(id key, id value) {
  if (!key) return;
  // Hash and raw pointer are taken before the key is moved into the new entry below.
  std::size_t hash = hashOf(key.get());
  const NSObject* raw = key.get();
  std::size_t at = find(hash, [&](const NSObject* k) { return k == raw || k->isEqual(raw); });
  if (at != kNotFound) {
    // Only the value changes; the key object first stored stays, and so does its place.
    entries_.members()[at].value = std::move(value);
    return;
  }
  entries_.change([&](std::vector<Entry>& entries) { entries.push_back({std::move(key), std::move(value), hash}); });
  if (entries_.size() > kLinearLimit) {
    // An empty table counts as too small, so the 17th entry builds it with 64 slots. Entries up to
    // the 32nd are then added singly, and the 33rd, needing 66, doubles it.
    if (table_.size() < entries_.size() * 2) {
      rebuildTable();
    } else {
      insertIntoTable(entries_.size() - 1);
    }
  }
}

void NSDictionary::remove(const NSObject* key) {
  if (!key) return;
  std::size_t at = find(key->hash(), [&](const NSObject* k) { return k == key || k->isEqual(key); });
  if (at == kNotFound) return;
  entries_.change(
      [&](std::vector<Entry>& entries) { entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at)); });
  // Erasing shifts each later entry down by one, which makes their stored positions wrong. At 16
  // entries or fewer this drops the table.
  rebuildTable();
}

std::shared_ptr<NSArray> NSDictionary::allKeys() const {
  std::vector<id> list;
  list.reserve(entries_.size());
  for (const auto& entry : entries_) list.push_back(entry.key);
  return std::make_shared<NSArray>(std::move(list));
}

std::shared_ptr<NSArray> NSDictionary::allValues() const {
  std::vector<id> list;
  list.reserve(entries_.size());
  for (const auto& entry : entries_) list.push_back(entry.value);
  return std::make_shared<NSArray>(std::move(list));
}

std::string NSDictionary::description() const { return describeObject(this, 0); }

bool NSDictionary::isEqual(const NSObject* other) const {
  auto* dictionary = dynamic_cast<const NSDictionary*>(other);
  if (!dictionary || dictionary->count() != count()) return false;
  // Order doesn't matter: with equal counts and no repeated keys, finding each of our entries in
  // the other is enough.
  for (const auto& entry : entries_) {
    id theirs = dictionary->objectForKey(entry.key.get());
    if (!theirs || !(theirs == entry.value || (entry.value && entry.value->isEqual(theirs.get())))) return false;
  }
  return true;
}

std::shared_ptr<NSDictionary> NSDictionary::dictionaryWithDictionary(const NSDictionary& other) {
  auto copy = std::make_shared<NSDictionary>();
  // Stored hashes are copied along, so no key is hashed again, and the source's keys are already
  // distinct. Key and value objects are shared, not cloned.
  copy->entries_.change([&](std::vector<Entry>& entries) { entries.assign(other.begin(), other.end()); });
  copy->rebuildTable();
  return copy;
}

std::shared_ptr<NSDictionary> NSDictionary::copy() const {
  // An immutable dictionary can stand for its own copy, but it must be owned by a shared_ptr for
  // shared_from_this to work.
  return std::const_pointer_cast<NSDictionary>(std::static_pointer_cast<const NSDictionary>(shared_from_this()));
}

std::shared_ptr<NSMutableDictionary> NSDictionary::mutableCopy() const {
  auto copy = std::make_shared<NSMutableDictionary>();
  // An entry with a null value is left out, since setting null removes the key.
  for (const auto& entry : entries_) copy->setObjectForKey(entry.value, entry.key);
  return copy;
}

void NSMutableDictionary::setObjectForKey(id value, id key) {
  if (!value) {
    remove(key.get());
    return;
  }
  set(std::move(key), std::move(value));
}

void NSMutableDictionary::removeObjectForKey(std::string_view key) {
  // remove compares with isEqual, so the text has to become a string object first.
  auto string = NSStr(std::string(key));
  remove(string.get());
}

void NSMutableDictionary::addEntriesFromDictionary(const NSDictionary& other) {
  // Uses set directly, so a null value is stored here instead of removing the key.
  for (const auto& entry : other) set(entry.key, entry.value);
}

std::shared_ptr<NSDictionary> NSMutableDictionary::copy() const {
  // Takes a separate snapshot, as later changes to this dictionary must not show in the copy.
  return dictionaryWithDictionary(*this);
}
