/*
 * Wraps each change to the table in a block for one serial queue, so the table itself needs no
 * lock; the mutex guards only the delegate pointer. A write goes through dispatchAsync, which
 * applies it and, if asked, queues a notice block behind the writes already waiting. That block
 * then hops to the delegate's queue. didFinishModifying closes the table, waits for notices on
 * their way and only then lets the delegate go.
 */
#include "ads/foundation/ORVStatisticDictionary.h"

#include "ads/foundation/ORVDecimalArithmetic.h"
#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/foundation/ORVJSONAdditions.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSFormat.h"

ORVStatisticDictionary::ORVStatisticDictionary(const char* queueLabel,
                                               std::weak_ptr<ORVStatisticDictionaryDelegate> delegate)
    : delegate_(std::move(delegate)), serialQueue_(dispatch_queue_create(queueLabel, DISPATCH_QUEUE_SERIAL)) {}

ORVStatisticDictionary::~ORVStatisticDictionary() {
  // The flag belongs to the caller and must outlive the table.
  if (wasDeallocated_) *wasDeallocated_ = true;
}

void ORVStatisticDictionary::setDelegate(std::weak_ptr<ORVStatisticDictionaryDelegate> delegate) {
  std::lock_guard guard(delegateLock_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<ORVStatisticDictionaryDelegate> ORVStatisticDictionary::delegate() const {
  std::lock_guard guard(delegateLock_);
  return delegate_.lock();
}

void ORVStatisticDictionary::dispatchAsync(bool shouldNotifyDelegate, std::function<void()> change) {
  auto self = this->self<ORVStatisticDictionary>();
  // The block holds a strong reference, so the table lives until its queued writes have run.
  dispatch_async(serialQueue_, [self, shouldNotifyDelegate, change = std::move(change)] {
    // Tested when the block runs, not when it is queued, so writes queued before
    // didFinishModifying still take effect.
    if (!self->allowDictionaryModification_) return;
    change();
    // Three notifying writes queued in a row give one notice: the first queues it behind the other
    // two, which find the flag already set.
    if (shouldNotifyDelegate && !self->hasEnqueuedNotificationBlock_) self->enqueueNotificationBlock();
  });
}

void ORVStatisticDictionary::enqueueNotificationBlock() {
  hasEnqueuedNotificationBlock_ = true;
  auto self = this->self<ORVStatisticDictionary>();
  dispatch_async(serialQueue_, [self] {
    // Cleared before the hop, so that a write made after this point queues a notice of its own.
    self->hasEnqueuedNotificationBlock_ = false;
    auto delegate = self->delegate();
    if (!delegate) return;
    auto queue = delegate->notificationQueue();
    if (!queue) return;
    dispatch_async(queue, [self] {
      // Asked for again because the delegate may have been replaced, cleared or destroyed while
      // the notice waited.
      if (auto current = self->delegate()) current->didUpdateStatisticDictionary(self);
    });
  });
}

void ORVStatisticDictionary::setObjectForKey(const id& value, const std::string& key, bool shouldNotifyDelegate) {
  if (!value) return;
  auto table = statistics_;
  dispatchAsync(shouldNotifyDelegate, [table, value, key] { table->setObjectForKey(value, key); });
}

void ORVStatisticDictionary::addDecimalNumberToNumberForKey(const std::shared_ptr<NSDecimalNumber>& number,
                                                            const std::string& key, bool shouldNotifyDelegate) {
  if (!number) return;
  auto table = statistics_;
  dispatchAsync(shouldNotifyDelegate, [table, number, key] {
    // Read inside the block, not by the caller, so queued additions build on each other: two
    // increments of 5 give 6, then 7.
    id current = table->objectForKey(key);
    std::shared_ptr<NSDecimalNumber> base = current ? as<NSDecimalNumber>(current) : NSDecimalNumber::zero();
    if (!base) return;
    if (auto sum = ORVDecimalNumberByAdding(*base, *number)) table->setObjectForKey(sum, key);
  });
}

void ORVStatisticDictionary::incrementNumberForKey(const std::string& key, bool shouldNotifyDelegate) {
  addDecimalNumberToNumberForKey(NSDecimalNumber::one(), key, shouldNotifyDelegate);
}

void ORVStatisticDictionary::decrementNumberForKey(const std::string& key, bool shouldNotifyDelegate) {
  addDecimalNumberToNumberForKey(orv_negativeOne(), key, shouldNotifyDelegate);
}

void ORVStatisticDictionary::addObjectToArrayWithKey(const id& value, const std::string& key,
                                                     bool shouldNotifyDelegate) {
  if (!value) return;
  auto table = statistics_;
  dispatchAsync(shouldNotifyDelegate, [table, value, key] {
    id current = table->objectForKey(key);
    auto array = current ? as<NSMutableArray>(current) : NSMutableArray::array();
    // A value of another kind casts to null and stays as it is.
    if (!array) return;
    array->addObject(value);
    table->setObjectForKey(array, key);
  });
}

id ORVStatisticDictionary::objectForKey(const std::string& key) const {
  id value;
  dispatch_sync(serialQueue_, [&] { value = statistics_->objectForKey(key); });
  return value;
}

std::shared_ptr<NSDictionary> ORVStatisticDictionary::dictionary() const {
  auto snapshot = NSMutableDictionary::dictionary();
  dispatch_sync(serialQueue_, [&] {
    for (const auto& entry : *statistics_) {
      // Copied on the serial queue, where no append can run at the same time.
      auto array = as<NSMutableArray>(entry.value);
      snapshot->setObjectForKey(array ? array->mutableCopy() : entry.value, entry.key);
    }
  });
  return snapshot->copy();
}

// Call it from neither the table's queue nor a serial notification queue, since dispatch_sync
// would then wait for itself.
void ORVStatisticDictionary::didFinishModifying() {
  dispatch_sync(serialQueue_, [&] { allowDictionaryModification_ = false; });
  // A second pass is needed because the last write may have queued its notice block behind the
  // first pass. By now that block has run, and the empty block waits until its notice is
  // delivered.
  dispatch_sync(serialQueue_, [&] {
    auto current = delegate();
    if (!current) return;
    if (auto queue = current->notificationQueue()) dispatch_sync(queue, [] {});
  });
  // Clearing comes last, as a notice that found no delegate would be dropped.
  setDelegate({});
}

bool ORVStatisticDictionary::allowDictionaryModification() const {
  bool allowed = false;
  dispatch_sync(serialQueue_, [&] { allowed = allowDictionaryModification_; });
  return allowed;
}

bool ORVStatisticDictionary::hasEnqueuedNotificationBlock() const {
  bool enqueued = false;
  dispatch_sync(serialQueue_, [&] { enqueued = hasEnqueuedNotificationBlock_; });
  return enqueued;
}

std::string ORVStatisticDictionary::description() const {
  auto snapshot = dictionary();
  auto json = orv_JSONStringPretty(*snapshot, true, nullptr);
  return stringWithFormat("<%@: %p>\nqueue: %s\nstatistics: %@", className(), static_cast<const void*>(this),
                          serialQueue_->label(), json ? *json : snapshot->description());
}
