/*
 * Sends tracking pings and keeps each one alive until its outcome is known. The collection creates
 * a tracker for each URL and holds it in a set; the tracker opens a background task and loads the
 * URL through an ORVCachedFile that reports back to it. The first outcome sets hasTracked_, is
 * passed to the collection and ends the task. The collection then sweeps finished trackers in a
 * later turn of the main queue.
 */
#include "ads/foundation/ORVClickTrackerCollection.h"

#include <cctype>

#include "ads/foundation/ORVRequestError.h"
#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSString.h"

namespace {
// The scheme is lowercased first, so "HTTPS" counts as web; a URL without a scheme does not.
bool isWebScheme(const NSURL& url) {
  return asciiLowercased(url.scheme().value_or("")).starts_with("http");
}
}  // namespace

ORVClickTracker::~ORVClickTracker() {
  dropCachedFile();
  endBackgroundTask();
}

// The background task opens before the load starts, so the whole load is covered. self() needs a
// tracker owned by a shared_ptr.
void ORVClickTracker::trackURL(const NSURLPtr& url) {
  if (!url) return;
  reset();
  beginBackgroundTask();
  tracker_ = std::make_shared<ORVCachedFile>(self<ORVClickTracker>(), url);
  tracker_->validate();
}

void ORVClickTracker::reset() {
  hasTracked_ = false;
  dropCachedFile();
  endBackgroundTask();
}

// The file is detached from this delegate before it is cancelled and deleted, so nothing more is
// reported to the tracker. The stored body has no use here; only the request matters.
void ORVClickTracker::dropCachedFile() {
  if (!tracker_) return;
  auto file = std::move(tracker_);
  file->setDelegate(nullptr);
  file->invalidate();
}

void ORVClickTracker::beginBackgroundTask() {
  std::weak_ptr<ORVClickTracker> weakSelf = self<ORVClickTracker>();
  // A weak reference, so the pending handler does not keep the tracker alive. On expiry reset()
  // cancels the load and ends the task, as the platform demands of the handler.
  backgroundTaskID_ = UIApplication::sharedApplication()->beginBackgroundTaskWithExpirationHandler([weakSelf] {
    if (auto tracker = weakSelf.lock()) tracker->reset();
  });
}

void ORVClickTracker::endBackgroundTask() {
  if (backgroundTaskID_ == UIBackgroundTaskInvalid) return;
  UIApplication::sharedApplication()->endBackgroundTask(backgroundTaskID_);
  backgroundTaskID_ = UIBackgroundTaskInvalid;
}

// The returned error makes the cached file stop the load and report a failure, which
// cachedFileDownloadDidFail() ignores because hasTracked_ is already set. The success is thus the
// only outcome passed on, with the store link as its URL.
NSErrorPtr ORVClickTracker::cachedFileShouldRedirectToURL(ORVCachedFile& file, const NSURLPtr& url) {
  if (url && isWebScheme(*url)) return nullptr;
  // A store link or another application's URL: the ping has reached its end.
  cachedFileDownloadDidEnd(file);
  return NSError::errorWithDomain(ORVRequestErrorDomain, 0);
}

void ORVClickTracker::cachedFileDownloadDidEnd(ORVCachedFile&) {
  if (hasTracked_) return;
  // Set before the delegate is called, so the collection's sweep recognises this tracker as
  // finished.
  hasTracked_ = true;
  // The delegate may drop the last reference to this tracker, and endBackgroundTask() still has to
  // run afterwards.
  auto keepAlive = self<ORVClickTracker>();
  if (auto delegate = delegate_.lock()) delegate->trackerDidRedirect(*this, trackingURL());
  endBackgroundTask();
}

void ORVClickTracker::cachedFileDownloadDidFail(ORVCachedFile&, const NSErrorPtr& error) {
  if (hasTracked_) return;
  hasTracked_ = true;
  auto keepAlive = self<ORVClickTracker>();
  if (auto delegate = delegate_.lock()) delegate->trackerDidFailWithError(*this, error);
  endBackgroundTask();
}

std::shared_ptr<ORVClickTrackerCollection> ORVClickTrackerCollection::sharedInstance() {
  // Lives as long as the process: pings may still be ending while it exits.
  static const auto* instance = new std::shared_ptr<ORVClickTrackerCollection>(
      std::make_shared<ORVClickTrackerCollection>());
  return *instance;
}

ORVClickTrackerCollection::~ORVClickTrackerCollection() {
  for (const auto& tracker : trackers_) tracker->reset();
}

void ORVClickTrackerCollection::trackURLs(const NSArray& urls) {
  for (std::size_t i = 0; i < urls.count(); ++i) {
    auto item = urls.objectAtIndex(i);
    if (auto url = as<NSURL>(item)) {
      trackURL(url);
    } else if (auto text = as<NSString>(item)) {
      if (auto made = NSURL::URLWithString(text->UTF8String())) trackURL(made);
    }
  }
}

void ORVClickTrackerCollection::trackURLs(const std::vector<NSURLPtr>& urls) {
  for (const auto& url : urls) trackURL(url);
}

void ORVClickTrackerCollection::trackURL(const NSURLPtr& url) {
  auto tracker = std::make_shared<ORVClickTracker>();
  tracker->setDelegate(self<ORVClickTrackerCollection>());
  // Inserted before the ping starts, because the load may fail at once and report back from within
  // trackURL().
  trackers_.insert(tracker);
  tracker->trackURL(url);
}

void ORVClickTrackerCollection::cleanupTrackers() {
  for (auto it = trackers_.begin(); it != trackers_.end();) {
    if ((*it)->hasTracked()) {
      (*it)->setDelegate(nullptr);
      // erase() returns the next position; stepping from the erased iterator would be invalid.
      it = trackers_.erase(it);
    } else {
      ++it;
    }
  }
}

void ORVClickTrackerCollection::trackerDidRedirect(ORVClickTracker&, const NSURLPtr&) { scheduleCleanup(); }

void ORVClickTrackerCollection::trackerDidFailWithError(ORVClickTracker&, const NSErrorPtr&) { scheduleCleanup(); }

// The call comes from inside a tracker's own callback, so the removal waits for a later turn of
// the main queue. When several pings end close together, the first sweep removes them all and the
// later ones find nothing.
void ORVClickTrackerCollection::scheduleCleanup() {
  std::weak_ptr<ORVClickTrackerCollection> weakSelf = self<ORVClickTrackerCollection>();
  dispatch_async(dispatch_get_main_queue(), [weakSelf] {
    if (auto collection = weakSelf.lock()) collection->cleanupTrackers();
  });
}
