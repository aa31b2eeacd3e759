/*
 * Keeps one identifier and one tracking flag in memory, backed by a property list. Each public
 * member function takes lock_ and calls loadIfNeeded before it touches the fields; the setters
 * then write both values back with save.
 */
#include "platform/services/ASIdentifierManager.h"

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyList.h"

std::shared_ptr<ASIdentifierManager> ASIdentifierManager::sharedManager() {
  static const auto manager = std::make_shared<ASIdentifierManager>(
      stringByAppendingPathComponent(userDirectoryPath(NSLibraryDirectory), "AdvertisingIdentifier.plist"));
  return manager;
}

// The caller holds lock_, which is not recursive, so neither this nor save may take it.
void ASIdentifierManager::loadIfNeeded() {
  if (loaded_) return;
  loaded_ = true;
  if (auto stored = dictionaryWithContentsOfFile(path_)) {
    // A missing entry, or one of another type, leaves the field at its default.
    if (auto text = as<NSString>(stored->objectForKey("identifier"))) identifier_ = NSUUID::UUIDWithString(text->str());
    if (auto enabled = as<NSNumber>(stored->objectForKey("trackingEnabled"))) trackingEnabled_ = enabled->boolValue();
  }
  // The flag has been read by now, so saving a new identifier keeps a stored opt-out.
  if (!identifier_) {
    identifier_ = NSUUID::UUID();
    save();
  }
}

void ASIdentifierManager::save() {
  auto record = NSDictionary::withStringKeys({{"identifier", NSStr(identifier_->UUIDString())},
                                              {"trackingEnabled", NSNumber::numberWithBool(trackingEnabled_)}});
  writePropertyListToFile(*record, path_, true);
}

std::shared_ptr<NSUUID> ASIdentifierManager::advertisingIdentifier() {
  std::lock_guard guard(lock_);
  loadIfNeeded();
  return identifier_;
}

bool ASIdentifierManager::isAdvertisingTrackingEnabled() {
  std::lock_guard guard(lock_);
  loadIfNeeded();
  return trackingEnabled_;
}

void ASIdentifierManager::setAdvertisingTrackingEnabled(bool enabled) {
  std::lock_guard guard(lock_);
  loadIfNeeded();
  trackingEnabled_ = enabled;
  save();
}

void ASIdentifierManager::resetAdvertisingIdentifier() {
  std::lock_guard guard(lock_);
  loadIfNeeded();
  identifier_ = NSUUID::UUID();
  save();
}
