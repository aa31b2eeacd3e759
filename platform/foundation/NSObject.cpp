/*
 * Announces property changes to weakly held observers and gives objects their default log text. A
 * property's owner calls willChangeValueForKey, stores the new value, then calls
 * didChangeValueForKey with the same key; the first call can save the old value and the second
 * delivers it. Both copy the interested observers while holding the table's lock and call them
 * after releasing it, so a callback can add or remove observers without deadlocking on that lock.
 * An object that has had no observer has no table and skips this work.
 */
#include "platform/foundation/NSObject.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"

const char* const NSKeyValueChangeNewKey = "new";
const char* const NSKeyValueChangeOldKey = "old";
const char* const NSKeyValueChangeNotificationIsPriorKey = "notificationIsPrior";

struct NSObject::Observation {
  std::string key;
  std::weak_ptr<NSObject> observer;
  // Compared but not dereferenced. An observer that removes itself in its destructor can no longer
  // be reached through the weak pointer, so removal has to match by address.
  const NSObject* observerAddress;
  unsigned options;
  void* context;
};

struct NSObject::ObservationTable {
  std::mutex lock;
  std::vector<Observation> observations;
  // A stack for each key, because changes of one key can nest: after will, will, did, did, the
  // inner change takes the value saved last.
  std::map<std::string, std::vector<id>> pendingOldValues;
};

NSObject::NSObject() = default;
NSObject::~NSObject() = default;

std::string defaultObjectDescription(const NSObject* object) {
  // Holds only the fixed characters and the address; the class name is joined as a string, so its
  // length cannot cut the text short.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, ": %p>", static_cast<const void*>(object));
  return "<" + object->className() + buffer;
}

std::string NSObject::description() const { return defaultObjectDescription(this); }

void NSObject::addObserver(const std::shared_ptr<NSObject>& observer, const std::string& keyPath, unsigned options,
                           void* context) {
  if (!observer) return;
  if (!observations_) observations_ = std::make_unique<ObservationTable>();
  {
    std::lock_guard guard(observations_->lock);
    observations_->observations.push_back({keyPath, observer, observer.get(), options, context});
  }
  // The initial notice runs before addObserver returns, on the caller's thread and outside the
  // lock. A null value leaves the "new" key out of the dictionary.
  if (options & NSKeyValueObservingOptionInitial) {
    auto change = std::make_shared<NSMutableDictionary>();
    if (options & NSKeyValueObservingOptionNew) {
      if (id value = valueForKey(keyPath)) change->setObjectForKey(value, NSKeyValueChangeNewKey);
    }
    observer->observeValueForKeyPath(keyPath, this, change, context);
  }
}

void NSObject::removeObserver(const NSObject* observer, const std::string& keyPath) {
  if (!observations_) return;
  std::lock_guard guard(observations_->lock);
  auto& list = observations_->observations;
  // Adding the same observer and key twice makes two records, and this drops just the earliest, so
  // two adds need two removes.
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->observerAddress == observer && it->key == keyPath) {
      list.erase(it);
      return;
    }
  }
}

void NSObject::removeObserver(const NSObject* observer) {
  if (!observations_) return;
  std::lock_guard guard(observations_->lock);
  std::erase_if(observations_->observations, [&](const Observation& o) { return o.observerAddress == observer; });
}

namespace {
struct Recipient {
  std::shared_ptr<NSObject> observer;
  unsigned options;
  void* context;
};
}  // namespace

void NSObject::willChangeValueForKey(const std::string& key) {
  if (!observations_) return;
  std::vector<Recipient> recipients;
  bool wantsOld = false;
  {
    std::lock_guard guard(observations_->lock);
    for (const auto& o : observations_->observations) {
      if (o.key != key) continue;
      wantsOld |= (o.options & NSKeyValueObservingOptionOld) != 0;
      if (o.options & NSKeyValueObservingOptionPrior) {
        if (auto strong = o.observer.lock()) recipients.push_back({strong, o.options, o.context});
      }
    }
  }
  // The value is read without the lock, since a subclass's valueForKey is free to use this object.
  // A null value is pushed too, which keeps the stack in step with the pop in
  // didChangeValueForKey.
  if (wantsOld) {
    id old = valueForKey(key);
    std::lock_guard guard(observations_->lock);
    observations_->pendingOldValues[key].push_back(old);
  }
  for (const auto& r : recipients) {
    auto change = std::make_shared<NSMutableDictionary>();
    change->setObjectForKey(NSNumber::numberWithBool(true), NSKeyValueChangeNotificationIsPriorKey);
    r.observer->observeValueForKeyPath(key, this, change, r.context);
  }
}

void NSObject::didChangeValueForKey(const std::string& key) {
  if (!observations_) return;
  std::vector<Recipient> recipients;
  id old;
  bool wantsNew = false;
  {
    std::lock_guard guard(observations_->lock);
    auto pending = observations_->pendingOldValues.find(key);
    // The saved value is popped before the check for recipients, so it does not linger when the
    // observers have gone since willChangeValueForKey.
    if (pending != observations_->pendingOldValues.end() && !pending->second.empty()) {
      old = pending->second.back();
      pending->second.pop_back();
      if (pending->second.empty()) observations_->pendingOldValues.erase(pending);
    }
    for (const auto& o : observations_->observations) {
      if (o.key != key) continue;
      wantsNew |= (o.options & NSKeyValueObservingOptionNew) != 0;
      if (auto strong = o.observer.lock()) recipients.push_back({strong, o.options, o.context});
    }
  }
  if (recipients.empty()) return;
  // Read once and shared by the recipients, and not read at all if no observer of the key asked
  // for it.
  id now = wantsNew ? valueForKey(key) : nullptr;
  for (const auto& r : recipients) {
    auto change = std::make_shared<NSMutableDictionary>();
    if ((r.options & NSKeyValueObservingOptionNew) && now) change->setObjectForKey(now, NSKeyValueChangeNewKey);
    if ((r.options & NSKeyValueObservingOptionOld) && old) change->setObjectForKey(old, NSKeyValueChangeOldKey);
    r.observer->observeValueForKeyPath(key, this, change, r.context);
  }
}
