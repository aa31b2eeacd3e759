#pragma once
// A statistics table confined to its own serial queue: writes are queued
// without waiting, reads wait for every write queued before them, and the
// delegate hears of changes on its own queue, one notice for each run of
// notifying writes.

#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSDictionary.h"

class ORVStatisticDictionary;

class ORVStatisticDictionaryDelegate {
 public:
  virtual ~ORVStatisticDictionaryDelegate() = default;
  // The queue for notices; none means no notices.
  virtual dispatch_queue_t notificationQueue() = 0;
  virtual void didUpdateStatisticDictionary(const std::shared_ptr<ORVStatisticDictionary>& dictionary) = 0;
};

class ORVStatisticDictionary : public NSObject {
 public:
  static constexpr const char* kDefaultQueueLabel = "com.orvane.orvmob.statistics";

  ORVStatisticDictionary(const char* queueLabel, std::weak_ptr<ORVStatisticDictionaryDelegate> delegate);
  explicit ORVStatisticDictionary(std::weak_ptr<ORVStatisticDictionaryDelegate> delegate = {})
      : ORVStatisticDictionary(kDefaultQueueLabel, std::move(delegate)) {}
  ~ORVStatisticDictionary() override;

  NS_DECLARE_CLASS(ORVStatisticDictionary)
  std::string description() const override;

  void setDelegate(std::weak_ptr<ORVStatisticDictionaryDelegate> delegate);
  std::shared_ptr<ORVStatisticDictionaryDelegate> delegate() const;

  // Writes: queued, and dropped once modification has finished.
  void setObjectForKey(const id& value, const std::string& key, bool shouldNotifyDelegate);
  void setObjectForKeyedSubscript(const id& value, const std::string& key) { setObjectForKey(value, key, false); }
  // Counts from decimal zero; a key holding anything but a decimal number is left alone.
  void addDecimalNumberToNumberForKey(const std::shared_ptr<NSDecimalNumber>& number, const std::string& key,
                                      bool shouldNotifyDelegate);
  void incrementNumberForKey(const std::string& key, bool shouldNotifyDelegate);
  void decrementNumberForKey(const std::string& key, bool shouldNotifyDelegate);
  // Appends to the mutable array under the key (a new one when absent).
  void addObjectToArrayWithKey(const id& value, const std::string& key, bool shouldNotifyDelegate);

  // Reads: must not be made from a block of the table's own queue.
  id objectForKey(const std::string& key) const;
  id objectForKeyedSubscript(const std::string& key) const { return objectForKey(key); }
  // A snapshot: the arrays in it are copies too, so appends queued later
  // never change a snapshot another thread is reading.
  std::shared_ptr<NSDictionary> dictionary() const;

  // Ends the writable life: later writes are dropped, notices already handed
  // to the delegate's queue are delivered, and the delegate is cleared.
  void didFinishModifying();

  const dispatch_queue_t& serialQueue() const { return serialQueue_; }
  bool allowDictionaryModification() const;
  bool hasEnqueuedNotificationBlock() const;
  // Set to true when the table is destroyed.
  void setWasDeallocated(bool* flag) { wasDeallocated_ = flag; }

 private:
  void dispatchAsync(bool shouldNotifyDelegate, std::function<void()> change);
  void enqueueNotificationBlock();

  std::shared_ptr<NSMutableDictionary> statistics_ = NSMutableDictionary::dictionary();
  // Touched only on the serial queue.
  bool allowDictionaryModification_ = true;
  bool hasEnqueuedNotificationBlock_ = false;
  bool* wasDeallocated_ = nullptr;
  mutable std::mutex delegateLock_;
  std::weak_ptr<ORVStatisticDictionaryDelegate> delegate_;
  dispatch_queue_t serialQueue_;
};
