#pragma once
// The ads client's record of the host application: the launch hook and the
// early activities, whether ads may be requested, the store metadata file,
// the session, the application-wide statistics and a small cache of store
// product sheets.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ads/foundation/ORVSession.h"
#include "ads/foundation/ORVStatisticDictionary.h"
#include "platform/foundation/NSCache.h"

class ORVApplication : public NSObject, public ORVStatisticDictionaryDelegate {
 public:
  ORVApplication();
  ~ORVApplication() override;
  NS_DECLARE_CLASS(ORVApplication)

  static std::shared_ptr<ORVApplication> sharedApplication();

  // Run before the entry function: registers the did-finish-launching
  // handler when the client's extensions are present.
  static void load(bool categoriesLoaded);
  // Publishes the linking hint when the extensions are missing.
  static bool verifyCategoryMethodAvailability(bool categoriesLoaded);
  // The client's early activities, in their order, set by the library that
  // knows them (it stands above this one).
  static void setEarlyActivities(std::function<void()> activities);

  // Once per process, whoever asks first.
  void runEarlyActivities();
  // No only while in the background after the launch finished.
  bool isAppActive() const;
  // "../iTunesMetadata.plist" beside the documents folder, standardized.
  std::optional<std::string> iTunesMetadataPath() const;
  // Read once per process; empty when the file is missing or unreadable.
  std::shared_ptr<NSDictionary> iTunesMetadata() const;
  // The schemes plus the client's own, strings only, lower-cased.
  std::set<std::string> normalizedWebViewNavigationSchemes(const NSArray& schemes) const;

  // --- statistics ---
  dispatch_queue_t notificationQueue() override { return notificationSerialQueue_; }
  void didUpdateStatisticDictionary(const std::shared_ptr<ORVStatisticDictionary>& dictionary) override;
  // Takes the per-ad tables that changed since the last call.
  std::vector<std::shared_ptr<ORVStatisticDictionary>> pendingAdStatistics();
  // Puts tables that were taken but not sent back among the pending ones.
  void didNotSendAdStatistics(const std::vector<std::shared_ptr<ORVStatisticDictionary>>& tables);
  // The statistics snapshot of a new ad request.
  std::shared_ptr<NSDictionary> nextRequestStatisticsDictionaryForSlot(bool slotIsMediating);
  std::string nextSequenceNumberAsString();
  unsigned long long timeSinceFirstAdRequestInMilliseconds() const;
  void incrementTotalAdClickCount();
  void incrementTotalAdRequestCount();
  void decrementTotalAdRequestCount();
  void incrementSequenceNumber();
  std::shared_ptr<ORVStatisticDictionary> slotStatisticsForSlotID(const id& slotID);
  std::shared_ptr<NSDictionary> slotStatisticsDictionary();

  // --- store product sheet cache ---
  void setDiscardableStoreProductViewControllerAppCacheMaxSize(unsigned long long size);
  // Hands a cached sheet out once.
  id cachedStoreProductViewControllerForProductID(const std::optional<std::string>& productID);
  void finishedUsingStoreProductViewController(const id& sheet, const std::optional<std::string>& productID);

  bool appFinishedLaunching() const;
  void setAppFinishedLaunching(bool finished);
  const std::shared_ptr<ORVSession>& currentSession() const { return currentSession_; }
  const std::shared_ptr<ORVStatisticDictionary>& statistics() const { return statistics_; }
  const dispatch_queue_t& notificationSerialQueue() const { return notificationSerialQueue_; }
  const dispatch_queue_t& statisticsSerialQueue() const { return statisticsSerialQueue_; }
  const dispatch_queue_t& lockQueue() const { return lockQueue_; }
  std::uint64_t sequenceNumber() const { return sequenceNumber_; }
  void setSequenceNumber(std::uint64_t value) { sequenceNumber_ = value; }
  std::shared_ptr<NSCache> discardableStoreProductViewControllerAppCache();

 private:
  mutable std::recursive_mutex ownLock_;
  bool appFinishedLaunching_ = false;
  std::shared_ptr<ORVSession> currentSession_;
  std::shared_ptr<ORVStatisticDictionary> statistics_;
  dispatch_queue_t notificationSerialQueue_;
  dispatch_queue_t statisticsSerialQueue_;
  dispatch_queue_t lockQueue_;
  std::uint64_t sequenceNumber_ = 0;
  // Confined to the notification queue; each table once.
  std::vector<std::shared_ptr<ORVStatisticDictionary>> adStatistics_;
  // Confined to the statistics queue.
  std::vector<std::pair<std::string, std::shared_ptr<ORVStatisticDictionary>>> slotStatistics_;
  // Confined to the lock queue.
  std::shared_ptr<NSCache> discardableStoreProductViewControllerAppCache_;
  std::once_flag earlyActivitiesOnce_;
};
