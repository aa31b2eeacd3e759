#pragma once
// The body of one URL kept as a file under the user's caches directory and
// refreshed with a conditional request: the file's modification time goes
// out as "If-Modified-Since", a 304 leaves the file alone, a 200 replaces it
// and stamps it with the server's "Last-Modified" time. A body beyond
// kORVMaximumResponseBodyLength fails the refresh.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ads/foundation/ORVWeakConnectionLoad.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/net/NSURLConnection.h"
#include "platform/graphics/UIImage.h"

class ORVCachedFile;

class ORVCachedFileDelegate {
 public:
  virtual ~ORVCachedFileDelegate() = default;
  // An error vetoes the redirect and fails the refresh with it.
  virtual NSErrorPtr cachedFileShouldRedirectToURL(ORVCachedFile& file, const NSURLPtr& url) = 0;
  // The file is current: refreshed, or confirmed by a 304.
  virtual void cachedFileDownloadDidEnd(ORVCachedFile& file) = 0;
  // The refresh failed (no error for an unexpected HTTP status); the file is unchanged.
  virtual void cachedFileDownloadDidFail(ORVCachedFile& file, const NSErrorPtr& error) = 0;
};

class ORVCachedFile : public NSObject {
 public:
  // Touches neither the network nor the disk.
  ORVCachedFile(const std::shared_ptr<ORVCachedFileDelegate>& delegate, NSURLPtr url);
  ~ORVCachedFile() override;
  NS_DECLARE_CLASS(ORVCachedFile)
  std::string description() const override;

  // Start a refresh unless one is running.
  void validate();
  void validateWithCacheBuster();
  // Forgets the file and the URL it had, then refreshes for the new URL.
  void validateWithDelegateURL(const std::shared_ptr<ORVCachedFileDelegate>& delegate, NSURLPtr url);
  // Ends a running refresh without a callback.
  void cancel();
  // Cancels and deletes the file.
  void invalidate();
  // Cancels and forgets the URL, the path, the destination and the headers.
  void clear();

  // Derived from the URL on first use: caches directory / host / hash.
  const std::string& filePath();
  bool fileExists();
  // The file's time as "Sun, 06 Nov 1994 08:49:37" (GMT, no zone); nothing
  // when the file cannot be examined.
  std::optional<std::string> fileModificationDate();
  std::shared_ptr<NSData> contentAsData();
  std::optional<std::string> contentAsString();
  // Scale 2 when the URL's last path component holds "@2x".
  UIImagePtr contentAsImage();

  // The header fields of an HTTP response; nothing for any other response.
  static std::shared_ptr<NSDictionary> headersForResponse(const std::shared_ptr<NSURLResponse>& response);
  // The folder under the caches directory that holds a URL's file: its host
  // (or "@local"), made safe to use as one path component.
  static std::string folderNameForURL(const NSURL& url);
  // A hash of the URL text that stays the same from launch to launch.
  static std::uint64_t stableHash(std::string_view text);

  std::shared_ptr<ORVCachedFileDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ORVCachedFileDelegate>& delegate) { delegate_ = delegate; }
  const NSURLPtr& sourceURL() const { return sourceURL_; }
  void setSourceURL(NSURLPtr url) { sourceURL_ = std::move(url); }
  void setFilePath(std::string path) { filePath_ = std::move(path); }
  const NSURLPtr& HTTPDestinationURL() const { return HTTPDestinationURL_; }
  void setHTTPDestinationURL(NSURLPtr url) { HTTPDestinationURL_ = std::move(url); }
  long HTTPStatusCode() const { return HTTPStatusCode_; }
  const std::shared_ptr<NSDictionary>& HTTPHeaders() const { return HTTPHeaders_; }
  const std::shared_ptr<NSURLConnection>& connection() const { return connection_; }
  const std::optional<std::string>& receivedModificationDate() const { return receivedModificationDate_; }

 private:
  friend class ORVWeakConnectionLoad<ORVCachedFile>;
  void beginFetchWithCacheBuster(bool cacheBuster);
  std::shared_ptr<NSURLRequest> willSendRequest(const std::shared_ptr<NSURLRequest>& request,
                                                const std::shared_ptr<NSURLResponse>& redirectResponse);
  void didReceiveResponse(const std::shared_ptr<NSURLResponse>& response);
  void didReceiveData(const std::shared_ptr<NSData>& data);
  void didFinishLoading();
  void didFail(const NSErrorPtr& error);
  void saveDataToFile();
  void stampFileWithReceivedModificationDate();
  void cleanUpConnection();
  void reportFailure(const NSErrorPtr& error);
  void reportEnd();

  std::weak_ptr<ORVCachedFileDelegate> delegate_;
  NSURLPtr sourceURL_;
  std::string filePath_;
  NSURLPtr HTTPDestinationURL_;
  long HTTPStatusCode_ = 0;
  std::shared_ptr<NSDictionary> HTTPHeaders_;
  std::shared_ptr<NSURLConnection> connection_;
  std::shared_ptr<NSMutableData> receivedData_;
  std::optional<std::string> receivedModificationDate_;
};
