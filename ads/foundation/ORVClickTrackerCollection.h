#pragma once
// Fire-and-forget pings of click, impression and tracking URLs. Each ping
// loads its URL through a cached file inside a background task, so a ping
// started just before the application leaves the foreground can finish. A
// redirect to a scheme other than HTTP(S) (a store link) ends the ping as a
// success without being followed.

#include <memory>
#include <set>
#include <vector>

#include "ads/foundation/ORVCachedFile.h"
#include "platform/foundation/NSArray.h"
#include "platform/ui/UIApplication.h"

class ORVClickTracker;

// Both optional.
class ORVClickTrackerDelegate {
 public:
  virtual ~ORVClickTrackerDelegate() = default;
  // The ping ended well; the URL is the last one requested.
  virtual void trackerDidRedirect(ORVClickTracker& tracker, const NSURLPtr& url) {}
  // The ping failed; no error for an HTTP error status.
  virtual void trackerDidFailWithError(ORVClickTracker& tracker, const NSErrorPtr& error) {}
};

class ORVClickTracker : public NSObject, public ORVCachedFileDelegate {
 public:
  ~ORVClickTracker() override;
  NS_DECLARE_CLASS(ORVClickTracker)

  // Nothing for no URL; otherwise forgets any earlier ping and starts one.
  void trackURL(const NSURLPtr& url);
  // Back to idle: the load cancelled, its file deleted, the task ended.
  void reset();
  void beginBackgroundTask();
  void endBackgroundTask();
  // The URL of the last request sent: the ping URL or the last redirect target.
  NSURLPtr trackingURL() const { return tracker_ ? tracker_->HTTPDestinationURL() : nullptr; }

  bool hasTracked() const { return hasTracked_; }
  void setHasTracked(bool tracked) { hasTracked_ = tracked; }
  std::shared_ptr<ORVClickTrackerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ORVClickTrackerDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<ORVCachedFile>& tracker() const { return tracker_; }
  UIBackgroundTaskIdentifier backgroundTaskID() const { return backgroundTaskID_; }

  NSErrorPtr cachedFileShouldRedirectToURL(ORVCachedFile& file, const NSURLPtr& url) override;
  void cachedFileDownloadDidEnd(ORVCachedFile& file) override;
  void cachedFileDownloadDidFail(ORVCachedFile& file, const NSErrorPtr& error) override;

 private:
  void dropCachedFile();

  bool hasTracked_ = false;
  std::weak_ptr<ORVClickTrackerDelegate> delegate_;
  std::shared_ptr<ORVCachedFile> tracker_;
  UIBackgroundTaskIdentifier backgroundTaskID_ = UIBackgroundTaskInvalid;
};

// The process-wide set of running pings; each stays alive until it ends.
class ORVClickTrackerCollection : public NSObject, public ORVClickTrackerDelegate {
 public:
  static std::shared_ptr<ORVClickTrackerCollection> sharedInstance();
  ~ORVClickTrackerCollection() override;
  NS_DECLARE_CLASS(ORVClickTrackerCollection)

  // Pings each URL, and each text that makes a URL, in order; other items are skipped.
  void trackURLs(const NSArray& urls);
  void trackURLs(const std::vector<NSURLPtr>& urls);
  void trackURL(const NSURLPtr& url);
  // Drops the trackers whose pings have ended.
  void cleanupTrackers();

  void trackerDidRedirect(ORVClickTracker& tracker, const NSURLPtr& url) override;
  void trackerDidFailWithError(ORVClickTracker& tracker, const NSErrorPtr& error) override;

  const std::set<std::shared_ptr<ORVClickTracker>>& trackers() const { return trackers_; }

 private:
  void scheduleCleanup();

  std::set<std::shared_ptr<ORVClickTracker>> trackers_;
};
