/*
 * Looks settings up in three layers: stored values, registered defaults, then global entries.
 * Calls that touch the stored values take lock_ and run loadIfNeeded first, as values_ is null
 * until then. A change goes into values_, is saved under the lock, and is announced by changed()
 * once the lock is released. The typed getters and setters go through objectForKey and
 * setObjectForKey, so they keep the same order and rules. dirty_ remembers a failed write for
 * synchronize.
 */
#include "platform/foundation/NSUserDefaults.h"

#include <cstdlib>
#include <cstring>

#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyList.h"
#include "platform/foundation/POSIXNumbers.h"
#include "platform/foundation/internal/PropertyListFormats.h"
#include "platform/foundation/internal/WholeFile.h"

const char* const NSUserDefaultsDidChangeNotification = "NSUserDefaultsDidChangeNotification";

namespace {
// Guards only the sharedDefaults pointer; the contents of each instance have their own lock_.
std::mutex sharedLock;
std::shared_ptr<NSUserDefaults> sharedDefaults;

std::string standardPath() {
  std::string identifier = NSBundle::mainBundle()->bundleIdentifier();
  // Without an identifier the file name would be just ".plist".
  if (identifier.empty()) identifier = "com.quorlin.Quorlin";
  return NSHomeDirectory() + "/Library/Preferences/" + identifier + ".plist";
}

// An immutable copy of a property list value, all the way down.
id frozenCopy(const id& value) {
  // Containers are rebuilt item by item, since a copy of the outer one alone would still share
  // mutable values inside it.
  if (auto string = as<NSString>(value)) return string->copy();
  if (auto array = as<NSArray>(value)) {
    std::vector<id> items;
    items.reserve(array->count());
    for (const id& item : *array) items.push_back(frozenCopy(item));
    return std::make_shared<NSArray>(std::move(items));
  }
  if (auto dictionary = as<NSDictionary>(value)) {
    auto copy = NSMutableDictionary::dictionaryWithCapacity(dictionary->count());
    for (const auto& entry : *dictionary) copy->setObjectForKey(frozenCopy(entry.value), entry.key);
    return copy->copy();
  }
  // Only mutable data needs a copy; other data, and values such as numbers, are shared as they
  // are.
  if (auto data = as<NSData>(value); data && isKindOf<NSMutableData>(value)) return std::make_shared<NSData>(data->vector());
  return value;
}

id globalEntry(std::string_view key) {
  if (key == "AppleLanguages") return NSLocale::preferredLanguages();
  if (key == "AppleLocale") return NSStr(NSLocale::currentLocale()->localeIdentifier());
  return nullptr;
}

// Where an unreadable defaults file is kept: beside it, under the first of
// "<file>.bak", "<file>.bak.1", ... that is free, so no earlier one is lost.
std::string freePathBesideForKeeping(const std::string& path) {
  auto files = NSFileManager::defaultManager();
  std::string kept = path + ".bak";
  for (int number = 1; files->fileExistsAtPath(kept); ++number) kept = path + ".bak." + std::to_string(number);
  return kept;
}

// The stored values; a value whose text cannot be read (such as a string
// an earlier version wrote with bytes that are not UTF-8) is left out and
// named in `unreadable`, rather than losing every other one with it.
std::shared_ptr<NSDictionary> storedValuesKeepingReadable(const std::string& path, std::vector<std::string>& unreadable) {
  auto data = NSData::dataWithContentsOfFile(path);
  if (!data) return nullptr;
  // Only the XML reader below is given the list, so for a binary file `unreadable` stays empty.
  if (data->view().starts_with("bplist")) return dictionaryWithContentsOfFile(path);
  PropertyListReadOptions options;
  options.unreadableValues = &unreadable;
  std::string problem;
  // A file whose top value is not a dictionary gives null here, and loadIfNeeded then treats it as
  // unreadable.
  return as<NSDictionary>(readXMLPropertyList(data->view(), options, problem));
}

// Text other than "yes" or "true" counts by its leading whole number: "12abc" is true, while "no"
// and "0.5" both read as 0 and are false.
bool textIsTrue(const std::string& text) {
  if (asciiCaseInsensitiveEquals(text, "yes") || asciiCaseInsensitiveEquals(text, "true")) return true;
  return std::strtoll(text.c_str(), nullptr, 10) != 0;
}
}  // namespace

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults() {
  // Held through the creation, so two threads asking at once get the same instance.
  std::lock_guard guard(sharedLock);
  if (!sharedDefaults) sharedDefaults = std::make_shared<NSUserDefaults>(standardPath());
  return sharedDefaults;
}

void NSUserDefaults::resetStandardUserDefaults() {
  std::shared_ptr<NSUserDefaults> previous;
  {
    std::lock_guard guard(sharedLock);
    // Only the swap happens under sharedLock; the write comes after, so a slow disk does not hold
    // up callers of standardUserDefaults. Code still holding the old instance keeps it alive.
    previous.swap(sharedDefaults);
  }
  if (previous) previous->synchronize();
}

NSUserDefaults::NSUserDefaults(std::string path) : path_(std::move(path)) {}

// Fills values_ once; the caller must hold lock_. It is const because plain lookups trigger it,
// which is why the fields it sets are mutable.
void NSUserDefaults::loadIfNeeded() const {
  if (loaded_) return;
  loaded_ = true;
  auto files = NSFileManager::defaultManager();
  // Tells a missing file, which quietly starts empty, from one that is there but gives no
  // dictionary.
  const bool exists = files->fileExistsAtPath(path_);
  std::vector<std::string> unreadable;
  auto stored = exists ? storedValuesKeepingReadable(path_, unreadable) : nullptr;
  if (stored && !unreadable.empty()) {
    // The next write leaves those values out: the file as it was stays beside it.
    const std::string kept = freePathBesideForKeeping(path_);
    std::string names;
    for (const std::string& name : unreadable) names += (names.empty() ? "" : ", ") + name;
    // Copied, not moved: the readable values still live in the original until the next save
    // replaces it.
    if (files->copyItemAtPath(path_, kept)) {
      NSLog("User defaults at %@: %@ could not be read and are left out; the file is kept as %@", path_, names, kept);
    } else {
      NSLog("User defaults at %@: %@ could not be read and are left out", path_, names);
    }
  }
  if (!stored && exists) {
    // The next write replaces the file whole: what it held stays beside it.
    const std::string kept = freePathBesideForKeeping(path_);
    // Moved, since nothing in it could be used; until the next save there is no file at the path,
    // and a new start finds none.
    if (files->moveItemAtPath(path_, kept)) {
      NSLog("User defaults at %@ could not be read; kept as %@, starting empty", path_, kept);
    } else {
      NSLog("User defaults at %@ could not be read; starting empty", path_);
    }
  }
  // values_ is never null from here on. Loading does not set dirty_, so values left out do not by
  // themselves cause a write.
  values_ = stored ? stored->mutableCopy() : NSMutableDictionary::dictionary();
}

// Writes all of values_; the caller must hold lock_ and have loaded. After a failure the values
// stay in memory and dirty_ stays set, so the next change or synchronize tries again.
bool NSUserDefaults::save() {
  // The folder may not exist yet on a first run. The result is not checked, because the write
  // below fails if the folder is missing.
  NSFileManager::defaultManager()->createDirectoryAtPath(stringByDeletingLastPathComponent(path_), true);
  if (!sweptTemporaryFiles_) {
    // A writer killed mid-write leaves its temporary file; older ones than a
    // minute belong to no write still under way.
    removeStaleTemporarySiblings(path_, 60);
    sweptTemporaryFiles_ = true;
  }
  dirty_ = !writePropertyListToFile(*values_, path_, true);
  if (dirty_) NSLog("User defaults could not be written to %@", path_);
  return !dirty_;
}

// Must be called without lock_ held: observers may run code that waits for another thread, and
// that thread may need these defaults. The recursive lock helps only within one thread.
void NSUserDefaults::changed() {
  NSNotificationCenter::defaultCenter()->postNotificationName(NSUserDefaultsDidChangeNotification,
                                                              std::static_pointer_cast<NSObject>(shared_from_this()));
}

id NSUserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard guard(lock_);
  loadIfNeeded();
  // A stored value hides a registered one even if it is 0 or an empty string; only an absent key
  // falls through.
  if (id value = values_->objectForKey(key)) return value;
  if (id value = registered_->objectForKey(key)) return value;
  return globalEntry(key);
}

void NSUserDefaults::setObjectForKey(const id& value, std::string_view key) {
  if (!value) {
    removeObjectForKey(key);
    return;
  }
  if (!isPropertyListValue(value.get())) {
    NSLog("Attempt to set a non-property-list object %@ as a user defaults value for key %@", value, key);
    return;
  }
  {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    values_->setObjectForKey(frozenCopy(value), key);
    // The result is not passed on: the new value counts at once in memory, and changed() is posted
    // even if the write failed.
    save();
  }
  changed();
}

void NSUserDefaults::removeObjectForKey(std::string_view key) {
  {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    // A key that is not stored causes neither a write nor a notification. Registered defaults are
    // not touched, so after a removal the registered value shows again.
    if (!values_->objectForKey(key)) return;
    values_->removeObjectForKey(key);
    save();
  }
  changed();
}

std::shared_ptr<NSString> NSUserDefaults::stringForKey(std::string_view key) const {
  id value = objectForKey(key);
  if (auto string = as<NSString>(value)) return string;
  if (auto number = as<NSNumber>(value)) return NSStr(number->stringValue());
  return nullptr;
}

std::shared_ptr<NSArray> NSUserDefaults::arrayForKey(std::string_view key) const { return as<NSArray>(objectForKey(key)); }

std::shared_ptr<NSDictionary> NSUserDefaults::dictionaryForKey(std::string_view key) const {
  return as<NSDictionary>(objectForKey(key));
}

std::shared_ptr<NSData> NSUserDefaults::dataForKey(std::string_view key) const { return as<NSData>(objectForKey(key)); }

long long NSUserDefaults::integerForKey(std::string_view key) const {
  id value = objectForKey(key);
  if (auto number = as<NSNumber>(value)) return number->longLongValue();
  if (auto string = as<NSString>(value)) {
    if (asciiCaseInsensitiveEquals(string->str(), "yes") || asciiCaseInsensitiveEquals(string->str(), "true")) return 1;
    // Reads leading digits, so "12abc" gives 12 and "no" gives 0; a number too large for long long
    // is clamped to its limit.
    return std::strtoll(string->str().c_str(), nullptr, 10);
  }
  return 0;
}

double NSUserDefaults::doubleForKey(std::string_view key) const {
  id value = objectForKey(key);
  if (auto number = as<NSNumber>(value)) return number->doubleValue();
  if (auto string = as<NSString>(value)) return strtodPOSIX(string->str().c_str());
  return 0;
}

bool NSUserDefaults::boolForKey(std::string_view key) const {
  id value = objectForKey(key);
  if (auto number = as<NSNumber>(value)) return number->boolValue();
  if (auto string = as<NSString>(value)) return textIsTrue(string->str());
  return false;
}

void NSUserDefaults::setInteger(long long value, std::string_view key) {
  setObjectForKey(NSNumber::numberWithLongLong(value), key);
}

void NSUserDefaults::setDouble(double value, std::string_view key) {
  setObjectForKey(NSNumber::numberWithDouble(value), key);
}

void NSUserDefaults::setBool(bool value, std::string_view key) { setObjectForKey(NSNumber::numberWithBool(value), key); }

// Touches only registered_, so the file is not loaded, nothing is saved and no notification is
// posted.
void NSUserDefaults::registerDefaults(const NSDictionary& defaults) {
  std::lock_guard guard(lock_);
  for (const auto& entry : defaults) registered_->setObjectForKey(frozenCopy(entry.value), entry.key);
}

std::shared_ptr<NSDictionary> NSUserDefaults::dictionaryRepresentation() const {
  std::lock_guard guard(lock_);
  loadIfNeeded();
  // Filled from the weakest layer to the strongest, each overwriting the one before, which gives
  // the same winner as objectForKey.
  auto all = NSMutableDictionary::dictionary();
  for (const char* key : {"AppleLanguages", "AppleLocale"}) all->setObjectForKey(globalEntry(key), key);
  all->addEntriesFromDictionary(*registered_);
  all->addEntriesFromDictionary(*values_);
  return all->copy();
}

bool NSUserDefaults::synchronize() {
  std::lock_guard guard(lock_);
  // Every change loads first, so without a load there is nothing to write and the file need not be
  // read.
  if (!loaded_) return true;
  return dirty_ ? save() : true;
}
