/*
 * Keeps process-wide state for ad requests. A launch observer, registered during static
 * initialization, marks the launch as finished and runs the early activities. Request counters and
 * slot tables are worked on in the statistics queue, changed per-ad tables collect on the
 * notification queue until a caller takes them, and store sheets sit behind the lock queue. These
 * queues are serial and entered with dispatch_sync, so a method that enters one must not be called
 * from a block already running on it.
 */
#include "ads/foundation/ORVApplication.h"

#include <algorithm>

#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVPropertyListFile.h"
#include "ads/foundation/ORVTiming.h"
#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSThread.h"
#include "platform/ui/UIApplication.h"

namespace {

// A local static is constructed on first use, so setting the activities during static
// initialization does not depend on the order of source files.
std::function<void()>& earlyActivities() {
  static std::function<void()> activities;
  return activities;
}

// The launch hook is installed while the program starts, as the client's
// class is loaded before the host's entry function runs.
[[maybe_unused]] const bool loaded = (ORVApplication::load(ORVStaticLibraryCategoriesAreLoaded()), true);

}  // namespace

void ORVApplication::setEarlyActivities(std::function<void()> activities) {
  // Replaces whatever was set before and has an effect only if it happens before
  // runEarlyActivities first runs.
  earlyActivities() = std::move(activities);
}

bool ORVApplication::verifyCategoryMethodAvailability(bool categoriesLoaded) {
  if (!categoriesLoaded) {
    ORVMacros::pubLog(
        "Category methods are not loaded. Make sure you link the Orvane Mobile Ads library using one of the -ObjC, "
        "-force_load, or -all_load linker flags. See https://developers.orvane.com/mobile-ads/ios/linking for more "
        "information.");
  }
  return categoriesLoaded;
}

void ORVApplication::load(bool categoriesLoaded) {
  // Without the categories no observer is registered. The launch flag then stays false unless
  // someone sets it, and isAppActive keeps answering true in the background.
  if (!verifyCategoryMethodAvailability(categoriesLoaded)) return;
  NSNotificationCenter::defaultCenter()->addObserverForName(
      UIApplicationDidFinishLaunchingNotification, nullptr, [](const NSNotificationPtr&) {
        auto handle = [] {
          auto application = sharedApplication();
          // Set before the activities run, so that they already see the launch as finished.
          application->setAppFinishedLaunching(true);
          application->runEarlyActivities();
        };
        // The activities run on the main thread: at once if the notification arrives there,
        // otherwise queued to it.
        if (NSThread::isMainThread()) {
          handle();
        } else {
          NSOperationQueue::mainQueue()->addOperationWithBlock(handle);
        }
      });
}

std::shared_ptr<ORVApplication> ORVApplication::sharedApplication() {
  // Kept to the very end of the process: its queues must outlive every user.
  static const auto* application = new std::shared_ptr<ORVApplication>(std::make_shared<ORVApplication>());
  return *application;
}

ORVApplication::ORVApplication()
    : currentSession_(std::make_shared<ORVSession>()),
      statistics_(std::make_shared<ORVStatisticDictionary>()),
      notificationSerialQueue_(dispatch_queue_create("com.orvane.orvmob.application-notification", DISPATCH_QUEUE_SERIAL)),
      statisticsSerialQueue_(dispatch_queue_create("com.orvane.orvmob.application-statistics", DISPATCH_QUEUE_SERIAL)),
      lockQueue_(dispatch_queue_create("com.orvane.orvmob.application-ivar-lock", DISPATCH_QUEUE_SERIAL)),
      discardableStoreProductViewControllerAppCache_(std::make_shared<NSCache>()) {
  statistics_->setObjectForKey(NSStr(currentSession_->sessionIDAsString()), "session_id", false);
  decrementTotalAdRequestCount();
  // One sheet by default; the size setter changes the limit or removes the cache.
  discardableStoreProductViewControllerAppCache_->setCountLimit(1);
}

ORVApplication::~ORVApplication() { statistics_->didFinishModifying(); }

void ORVApplication::runEarlyActivities() {
  std::call_once(earlyActivitiesOnce_, [] {
    // With no activities set nothing runs, yet the once flag is spent and a later call does
    // nothing.
    if (earlyActivities()) earlyActivities()();
  });
}

bool ORVApplication::appFinishedLaunching() const {
  std::lock_guard guard(ownLock_);
  return appFinishedLaunching_;
}

void ORVApplication::setAppFinishedLaunching(bool finished) {
  std::lock_guard guard(ownLock_);
  appFinishedLaunching_ = finished;
}

bool ORVApplication::isAppActive() const {
  // Only the background state is tested, so an inactive application still counts as active.
  if (UIApplication::sharedApplication()->applicationState() == UIApplicationStateBackground) {
    return !appFinishedLaunching();
  }
  return true;
}

std::optional<std::string> ORVApplication::iTunesMetadataPath() const {
  auto documents = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true);
  auto first = documents ? as<NSString>(documents->firstObject()) : nullptr;
  if (!first) return std::nullopt;
  // Standardizing resolves the "..": "/a/Documents" leads to "/a/iTunesMetadata.plist".
  return stringByStandardizingPath(
      stringByAppendingPathComponent(stringByAppendingPathComponent(first->str(), ".."), "iTunesMetadata.plist"));
}

std::shared_ptr<NSDictionary> ORVApplication::iTunesMetadata() const {
  // Static, so all instances share one result, and a failed read is not tried again.
  static std::once_flag once;
  static std::shared_ptr<NSDictionary> metadata;
  std::call_once(once, [this] {
    if (auto path = iTunesMetadataPath()) metadata = ORVDictionaryFromPropertyListFile(*path, nullptr);
    if (!metadata) metadata = NSDictionary::dictionary();
  });
  return metadata;
}

std::set<std::string> ORVApplication::normalizedWebViewNavigationSchemes(const NSArray& schemes) const {
  std::set<std::string> result;
  // Lower-casing before the insert lets the set merge "HTTP" and "http".
  auto add = [&](const std::string& scheme) { result.insert(asciiLowercased(scheme)); };
  for (const id& scheme : schemes) {
    if (auto text = as<NSString>(scheme)) add(text->str());
  }
  for (const char* own : {"http", "https", "file", "about", "publishertoolbar", "omsg"}) add(own);
  return result;
}

void ORVApplication::didUpdateStatisticDictionary(const std::shared_ptr<ORVStatisticDictionary>& dictionary) {
  // Compares pointers, so a table that changes repeatedly is listed once. It must run on the
  // notification queue but does not enter it itself: didNotSendAdStatistics calls it from a block
  // there, and a nested dispatch_sync would deadlock.
  if (std::find(adStatistics_.begin(), adStatistics_.end(), dictionary) == adStatistics_.end()) {
    adStatistics_.push_back(dictionary);
  }
}

std::vector<std::shared_ptr<ORVStatisticDictionary>> ORVApplication::pendingAdStatistics() {
  std::vector<std::shared_ptr<ORVStatisticDictionary>> taken;
  // The swap takes the whole list and leaves an empty one in a single step, so no table is lost or
  // handed to two callers.
  dispatch_sync(notificationSerialQueue_, [&] { taken.swap(adStatistics_); });
  return taken;
}

void ORVApplication::didNotSendAdStatistics(const std::vector<std::shared_ptr<ORVStatisticDictionary>>& tables) {
  dispatch_sync(notificationSerialQueue_, [&] {
    // A table that changed again since it was taken is already listed and is not added twice.
    for (const auto& table : tables) didUpdateStatisticDictionary(table);
  });
}

std::shared_ptr<NSDictionary> ORVApplication::nextRequestStatisticsDictionaryForSlot(bool slotIsMediating) {
  std::shared_ptr<NSDictionary> snapshot;
  // All updates and the snapshot share one block, so two requests cannot mix their times and
  // sequence numbers.
  dispatch_sync(statisticsSerialQueue_, [&] {
    auto now = NSNumber::numberWithUnsignedLongLong(ORVAbsoluteTime::absoluteTimeInMilliseconds());
    statistics_->setObjectForKey(now, "currts", false);
    // Written by the first request only, with the same value as "currts";
    // timeSinceFirstAdRequestInMilliseconds measures from it.
    if (!statistics_->objectForKey("basets")) statistics_->setObjectForKey(now, "basets", false);
    incrementSequenceNumber();
    // A mediating slot steps the request counter down where others step it up.
    if (slotIsMediating) {
      decrementTotalAdRequestCount();
    } else {
      incrementTotalAdRequestCount();
    }
    snapshot = statistics_->dictionary();
  });
  return snapshot;
}

std::string ORVApplication::nextSequenceNumberAsString() {
  std::string text;
  // Incrementing and reading in one block keeps two callers from getting the same number.
  dispatch_sync(statisticsSerialQueue_, [&] {
    incrementSequenceNumber();
    auto number = statistics_->objectForKey("seq_num");
    text = number ? number->description() : "";
  });
  return text;
}

unsigned long long ORVApplication::timeSinceFirstAdRequestInMilliseconds() const {
  auto base = as<NSNumber>(statistics_->objectForKey("basets"));
  // 0 before the first request. With a base of 1000 and a present time of 4500 the result is 3500.
  if (!base) return 0;
  return ORVAbsoluteTime::absoluteTimeInMilliseconds() - base->unsignedLongLongValue();
}

// These four change the table without entering the statistics queue, because
// nextRequestStatisticsDictionaryForSlot calls some of them from a block already running there.
void ORVApplication::incrementTotalAdClickCount() { statistics_->incrementNumberForKey("pclick", false); }
void ORVApplication::incrementTotalAdRequestCount() { statistics_->incrementNumberForKey("preqs", false); }
void ORVApplication::decrementTotalAdRequestCount() { statistics_->decrementNumberForKey("preqs", false); }
void ORVApplication::incrementSequenceNumber() { statistics_->incrementNumberForKey("seq_num", false); }

std::shared_ptr<ORVStatisticDictionary> ORVApplication::slotStatisticsForSlotID(const id& slotID) {
  auto identifier = as<NSString>(slotID);
  // An identifier that is not a string gets no table.
  if (!identifier) return nullptr;
  std::shared_ptr<ORVStatisticDictionary> table;
  // Search and insertion share one block, so callers asking for a new identifier at the same time
  // receive the same table and keys stay unique.
  dispatch_sync(statisticsSerialQueue_, [&] {
    for (const auto& [key, existing] : slotStatistics_) {
      if (key == identifier->str()) table = existing;
    }
    if (!table) {
      table = std::make_shared<ORVStatisticDictionary>();
      slotStatistics_.emplace_back(identifier->str(), table);
    }
  });
  return table;
}

std::shared_ptr<NSDictionary> ORVApplication::slotStatisticsDictionary() {
  auto result = NSMutableDictionary::dictionary();
  dispatch_sync(statisticsSerialQueue_, [&] {
    for (const auto& [key, table] : slotStatistics_) result->setObjectForKey(table->dictionary(), key);
  });
  return result->copy();
}

void ORVApplication::setDiscardableStoreProductViewControllerAppCacheMaxSize(unsigned long long size) {
  dispatch_sync(lockQueue_, [&] {
    // Size 0 drops the cache with its sheets; from then on lookups give null and returned sheets
    // are not kept. A later nonzero size starts an empty cache.
    if (size == 0) {
      discardableStoreProductViewControllerAppCache_.reset();
      return;
    }
    if (!discardableStoreProductViewControllerAppCache_) {
      discardableStoreProductViewControllerAppCache_ = std::make_shared<NSCache>();
    }
    discardableStoreProductViewControllerAppCache_->setCountLimit(static_cast<std::size_t>(size));
  });
}

id ORVApplication::cachedStoreProductViewControllerForProductID(const std::optional<std::string>& productID) {
  if (!productID) return nullptr;
  id sheet;
  dispatch_sync(lockQueue_, [&] {
    if (!discardableStoreProductViewControllerAppCache_) return;
    sheet = discardableStoreProductViewControllerAppCache_->objectForKey(*productID);
    // Removed on the way out so that two users never present the same sheet;
    // finishedUsingStoreProductViewController puts it back.
    discardableStoreProductViewControllerAppCache_->removeObjectForKey(*productID);
  });
  return sheet;
}

void ORVApplication::finishedUsingStoreProductViewController(const id& sheet,
                                                             const std::optional<std::string>& productID) {
  if (!sheet || !productID) return;
  dispatch_sync(lockQueue_, [&] {
    if (discardableStoreProductViewControllerAppCache_) {
      discardableStoreProductViewControllerAppCache_->setObjectForKey(sheet, *productID);
    }
  });
}

std::shared_ptr<NSCache> ORVApplication::discardableStoreProductViewControllerAppCache() {
  std::shared_ptr<NSCache> cache;
  // Only the pointer is fetched on the lock queue; what the caller then does with the cache runs
  // outside it.
  dispatch_sync(lockQueue_, [&] { cache = discardableStoreProductViewControllerAppCache_; });
  return cache;
}
