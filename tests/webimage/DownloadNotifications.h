/*
 * Subscribes to both downloader notifications on the default center and appends a word for each to
 * names, in order of arrival. Tests compare the whole list or count one word.
 */
#pragma once
// Counts the downloaders' start and stop announcements while it lives.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "webimage/PXWebImageDownloader.h"

class DownloadNotifications {
 public:
  DownloadNotifications() {
    auto center = NSNotificationCenter::defaultCenter();
    for (const char* name : {PXWebImageDownloadStartNotification, PXWebImageDownloadStopNotification}) {
      // No sender is given, so every downloader is heard. The block holds a bare this, which is
      // why the destructor must remove the observers and why copying is ruled out.
      tokens_.push_back(center->addObserverForName(name, nullptr, [this](const NSNotificationPtr& notification) {
        names.push_back(notification->name() == PXWebImageDownloadStartNotification ? "start" : "stop");
      }));
    }
  }
  ~DownloadNotifications() {
    for (const auto& token : tokens_) NSNotificationCenter::defaultCenter()->removeObserver(token);
  }
  DownloadNotifications(const DownloadNotifications&) = delete;
  DownloadNotifications& operator=(const DownloadNotifications&) = delete;

  int count(const std::string& name) const {
    int n = 0;
    for (const auto& seen : names) n += seen == name ? 1 : 0;
    return n;
  }

  std::vector<std::string> names;

 private:
  std::vector<id> tokens_;
};
