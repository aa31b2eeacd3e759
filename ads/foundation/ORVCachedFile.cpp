/*
 * Fetches one URL over HTTP and keeps its body on disk, asking the server for a new copy only when
 * the stored one is out of date. A refresh runs from beginFetchWithCacheBuster() through the
 * connection callbacks to saveDataToFile(), or ends early on a redirect veto, a 304, an unexpected
 * status, an oversized body or a connection error. The delegate hears the outcome through
 * reportEnd() or reportFailure(), while cancel() ends a refresh silently. A set connection_ means
 * that a refresh is running, and cleanUpConnection() clears it together with the body and date
 * collected so far.
 */
#include "ads/foundation/ORVCachedFile.h"

#include <cctype>
#include <cmath>

#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVResponseLimits.h"
#include "ads/foundation/ORVURLConnection.h"
#include "ads/foundation/ORVURLAdditions.h"
#include "platform/net/HTTPDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSString.h"
#include "platform/net/NSURLError.h"


namespace {

// The leading space belongs to the suffix, so cutting it off and adding it back are exact
// opposites.
constexpr std::string_view kZoneSuffix = " GMT";

// "Sun, 06 Nov 1994 08:49:37": an HTTP date in GMT without its zone.
std::string HTTPDateTextWithoutZone(const NSDate& date) {
  std::string text = HTTPDateString(date);
  if (text.ends_with(kZoneSuffix)) text.resize(text.size() - kZoneSuffix.size());
  return text;
}

// Trailing blanks go first because cutting "GMT" out of a header leaves the space before it: "Sun,
// 06 Nov 1994 08:49:37 " is trimmed, then gets " GMT" back with a single space.
std::shared_ptr<NSDate> dateFromHTTPDateTextWithoutZone(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return dateFromHTTPDateString(text + std::string(kZoneSuffix));
}

// Without a caches folder there is no place for the file.
NSErrorPtr noCachesFolderError() {
  auto info = NSMutableDictionary::dictionary();
  info->setObjectForKey(NSStr("The file could not be written: there is no caches folder."), NSLocalizedDescriptionKey);
  return NSError::errorWithDomain(NSCocoaErrorDomain, NSFileNoSuchFileError, info);
}

}  // namespace

// Members are initialised in the order the class declares them, so sourceURL_ copies url before
// HTTPDestinationURL_ takes it. Both start out equal; redirects later change only
// HTTPDestinationURL_.
ORVCachedFile::ORVCachedFile(const std::shared_ptr<ORVCachedFileDelegate>& delegate, NSURLPtr url)
    : delegate_(delegate), sourceURL_(url), HTTPDestinationURL_(std::move(url)) {}

ORVCachedFile::~ORVCachedFile() {
  // The file stays on disk.
  if (connection_) connection_->cancel();
}

// Reads filePath_ directly, so describing the object does not work out the path; the file part is
// empty until filePath() has produced one.
std::string ORVCachedFile::description() const {
  return stringWithFormat("<%@: %p> HTTP code: %ld\n\turl: %@\n\tfile: %@", className(), static_cast<const void*>(this),
                          HTTPStatusCode_, sourceURL_ ? sourceURL_->absoluteString() : std::string("(null)"),
                          filePath_);
}

// File names depend on this result, so changing the hash in any way would orphan the files already
// stored. The multiplication wraps modulo 2^64, which is well defined for an unsigned type.
std::uint64_t ORVCachedFile::stableHash(std::string_view text) {
  // 64-bit FNV-1a: the same for the same text in every launch.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : text) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// Different hosts can end up with the same folder name, but the file name is a hash of the whole
// URL, not of the host alone. A host "a/b" becomes "a_b".
std::string ORVCachedFile::folderNameForURL(const NSURL& url) {
  auto host = url.host();
  if (!host) return "@local";
  // The host arrives percent-decoded from an untrusted URL: keep it one
  // harmless path component, so no URL can name a place outside the caches.
  std::string name;
  for (unsigned char c : *host) {
    bool plain = std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == ':';
    name += plain ? static_cast<char>(c) : '_';
  }
  // A name made only of dots would mean the current or parent folder, so ".." becomes "__".
  if (name.find_first_not_of('.') == std::string::npos) name.assign(name.size(), '_');
  return name;
}

// The path is worked out once and then kept until clear() or setFilePath() changes it. It stays
// empty without a source URL or a caches folder, and callers treat an empty path as no file.
const std::string& ORVCachedFile::filePath() {
  if (!filePath_.empty() || !sourceURL_) return filePath_;
  auto caches = NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true);
  if (!caches || caches->count() == 0) return filePath_;
  std::string folder = stringByAppendingPathComponent(caches->objectAtIndex(0)->description(),
                                                      folderNameForURL(*sourceURL_));
  filePath_ = stringByAppendingPathComponent(
      folder, stringWithFormat("%lx", static_cast<unsigned long>(stableHash(sourceURL_->absoluteString()))));
  return filePath_;
}

bool ORVCachedFile::fileExists() {
  const std::string& path = filePath();
  return !path.empty() && NSFileManager::defaultManager()->fileExistsAtPath(path);
}

std::optional<std::string> ORVCachedFile::fileModificationDate() {
  const std::string& path = filePath();
  if (path.empty()) return std::nullopt;
  auto files = NSFileManager::defaultManager();
  auto attributes = files->attributesOfItemAtPath(path);
  // Only a body that can be read is worth confirming: the time of a folder
  // standing at the path, or of a file that cannot be opened, sent as the
  // validator would have a 304 leave the caller with nothing to read.
  auto type = attributes ? attributes->objectForKey(NSFileType) : nullptr;
  if (!type || type->description() != NSFileTypeRegular || !files->isReadableFileAtPath(path)) return std::nullopt;
  auto date = as<NSDate>(attributes->objectForKey(NSFileModificationDate));
  if (!date) return std::nullopt;
  return HTTPDateTextWithoutZone(*date);
}

std::shared_ptr<NSData> ORVCachedFile::contentAsData() {
  const std::string& path = filePath();
  return path.empty() ? nullptr : NSData::dataWithContentsOfFile(path);
}

std::optional<std::string> ORVCachedFile::contentAsString() {
  auto data = contentAsData();
  // The whole body must be valid UTF-8; one bad sequence gives nothing rather than a partly
  // decoded text.
  if (!data || !isValidUtf8(data->view())) return std::nullopt;
  return data->toString();
}

UIImagePtr ORVCachedFile::contentAsImage() {
  auto data = contentAsData();
  if (!data) return nullptr;
  bool doubleScale = sourceURL_ && sourceURL_->lastPathComponent().find("@2x") != std::string::npos;
  return doubleScale ? UIImage::imageWithData(data, 2.0) : UIImage::imageWithData(data);
}

std::shared_ptr<NSDictionary> ORVCachedFile::headersForResponse(const std::shared_ptr<NSURLResponse>& response) {
  auto http = as<NSHTTPURLResponse>(response);
  return http ? http->allHeaderFields() : nullptr;
}

void ORVCachedFile::validate() {
  if (!connection_) beginFetchWithCacheBuster(false);
}

void ORVCachedFile::validateWithCacheBuster() {
  if (!connection_) beginFetchWithCacheBuster(true);
}

// The order matters: invalidate() needs the old URL or path to find the old file, and clear() then
// forgets both so that filePath() is derived afresh from the new URL.
void ORVCachedFile::validateWithDelegateURL(const std::shared_ptr<ORVCachedFileDelegate>& delegate, NSURLPtr url) {
  invalidate();
  clear();
  sourceURL_ = url;
  HTTPDestinationURL_ = std::move(url);
  delegate_ = delegate;
  validate();
}

void ORVCachedFile::cancel() { cleanUpConnection(); }

void ORVCachedFile::invalidate() {
  cancel();
  const std::string& path = filePath();
  if (!path.empty()) NSFileManager::defaultManager()->removeItemAtPath(path);
}

void ORVCachedFile::clear() {
  cancel();
  sourceURL_.reset();
  filePath_.clear();
  HTTPDestinationURL_.reset();
  HTTPHeaders_.reset();
}

// Both kinds of refresh send the stored file's time, so a cache-busted one can also end in a 304.
// A missing URL or connection is reported before this returns, so a delegate must expect a
// callback from within validate().
void ORVCachedFile::beginFetchWithCacheBuster(bool cacheBuster) {
  if (!sourceURL_) {
    reportFailure(nullptr);
    return;
  }
  auto url = sourceURL_;
  auto cachePolicy = NSURLRequestUseProtocolCachePolicy;
  if (cacheBuster) {
    // Whole seconds, so two refreshes within the same second carry the same value. Only the
    // request URL gets it; sourceURL_ stays as it was, and with it the file path.
    auto now = stringWithFormat("%.0f", NSDate::timeIntervalSinceReferenceDateNow());
    if (auto busted = orv_appendQueryValue(*url, now, "unique")) url = busted;
    cachePolicy = NSURLRequestReloadIgnoringLocalCacheData;
  }
  auto request = std::make_shared<NSMutableURLRequest>(url, cachePolicy);
  if (auto agent = ORVDevice::currentDevice()->userAgentString(); agent && !agent->empty()) {
    request->setValueForHTTPHeaderField(*agent, "User-Agent");
  }
  if (auto modified = fileModificationDate()) {
    // fileModificationDate() leaves the zone out, and the header needs it.
    request->setValueForHTTPHeaderField(*modified + std::string(kZoneSuffix), "If-Modified-Since");
  }
  auto load = std::make_shared<ORVWeakConnectionLoad<ORVCachedFile>>(self<ORVCachedFile>());
  connection_ = ORVMNSURLConnectionFactory::sharedFactory()->connectionWithRequest(request, load, false);
  if (!connection_) {
    reportFailure(nullptr);
    return;
  }
  receivedData_ = std::make_shared<NSMutableData>();
  // The local copy keeps the connection alive while start() runs, even if a callback clears
  // connection_ meanwhile.
  auto connection = connection_;
  // Scheduled before the start, so callbacks arrive on the main run loop; the common modes let
  // them arrive while the user is scrolling too.
  connection->scheduleInRunLoop(NSRunLoop::mainRunLoop(), NSRunLoopCommonModes);
  connection->start();
}

// Also called for a request that follows no redirect; then only the destination is recorded and
// the delegate is not asked. After a veto the connection is already cancelled by the time the
// request is returned.
std::shared_ptr<NSURLRequest> ORVCachedFile::willSendRequest(const std::shared_ptr<NSURLRequest>& request,
                                                             const std::shared_ptr<NSURLResponse>& redirectResponse) {
  auto keepAlive = self<ORVCachedFile>();
  HTTPDestinationURL_ = request->URL();
  if (redirectResponse) {
    HTTPHeaders_ = headersForResponse(redirectResponse);
    auto delegate = delegate_.lock();
    if (auto veto = delegate ? delegate->cachedFileShouldRedirectToURL(*this, request->URL()) : nullptr) {
      cleanUpConnection();
      reportFailure(veto);
    }
  }
  return request;
}

// A response that is not HTTP has no status to check, so its body is collected and saved like that
// of a 200.
void ORVCachedFile::didReceiveResponse(const std::shared_ptr<NSURLResponse>& response) {
  auto keepAlive = self<ORVCachedFile>();
  if (auto http = as<NSHTTPURLResponse>(response)) {
    HTTPStatusCode_ = http->statusCode();
    HTTPHeaders_ = http->allHeaderFields();
    if (HTTPStatusCode_ == 200) {
      receivedModificationDate_ = http->valueForHTTPHeaderField("Last-Modified");
      if (receivedModificationDate_) {
        // Cuts from "GMT" onwards and leaves the space before it, which is trimmed when the text
        // is parsed.
        if (auto zone = receivedModificationDate_->find("GMT"); zone != std::string::npos) {
          receivedModificationDate_->resize(zone);
        }
      }
    } else if (HTTPStatusCode_ == 304) {
      reportEnd();
      cleanUpConnection();
    } else {
      reportFailure(nullptr);
      cleanUpConnection();
    }
  }
  // A further response starts the body over. After a 304 or a failure the buffer is already gone,
  // and didReceiveData() ignores what still comes in.
  if (receivedData_) receivedData_->setLength(0);
}

void ORVCachedFile::didReceiveData(const std::shared_ptr<NSData>& data) {
  if (!receivedData_ || !data) return;
  // Checked before appending, so the buffer never grows past the limit; a body of exactly the
  // limit is accepted.
  if (receivedData_->length() + data->length() > kORVMaximumResponseBodyLength) {
    auto keepAlive = self<ORVCachedFile>();
    cleanUpConnection();
    reportFailure(ORVResponseTooLargeError(HTTPDestinationURL_));
    return;
  }
  receivedData_->appendData(*data);
}

void ORVCachedFile::didFinishLoading() {
  auto keepAlive = self<ORVCachedFile>();
  // Saving comes first because the cleanup drops the body and the server's date. connection_ is
  // therefore still set while the delegate is told, and a validate() made from that callback does
  // nothing.
  saveDataToFile();
  cleanUpConnection();
}

void ORVCachedFile::didFail(const NSErrorPtr& error) {
  auto keepAlive = self<ORVCachedFile>();
  // Cleaned up before the report, so the delegate can start a new refresh from its callback.
  cleanUpConnection();
  reportFailure(error);
}

void ORVCachedFile::saveDataToFile() {
  const std::string path = filePath();
  auto fileManager = NSFileManager::defaultManager();
  if (!path.empty()) {
    std::string folder = stringByDeletingLastPathComponent(path);
    // A folder that cannot be created is not reported here; the write below then fails and carries
    // the error.
    if (!fileManager->fileExistsAtPath(folder)) fileManager->createDirectoryAtPath(folder, true);
  }
  if (path.empty()) {
    reportFailure(noCachesFolderError());
    return;
  }
  auto data = receivedData_ ? receivedData_ : std::make_shared<NSMutableData>();
  // Atomic: a write that fails (a full disk) leaves the old file as it was.
  NSErrorPtr error;
  if (!data->writeToFile(path, true, &error)) {
    reportFailure(error);
    return;
  }
  // Stamped before the delegate hears of it, so the file it is told about is complete.
  stampFileWithReceivedModificationDate();
  reportEnd();
}

// Gives the file the server's time, so that the next If-Modified-Since repeats the server's own
// date. Without a usable date the file keeps the time of its writing. Expects filePath_ to be
// filled already, as saveDataToFile() does.
void ORVCachedFile::stampFileWithReceivedModificationDate() {
  if (receivedModificationDate_ && !receivedModificationDate_->empty()) {
    if (auto date = dateFromHTTPDateTextWithoutZone(*receivedModificationDate_)) {
      auto attributes = NSMutableDictionary::dictionary();
      attributes->setObjectForKey(NSDate::dateWithTimeIntervalSince1970(std::floor(date->timeIntervalSince1970())),
                                  NSFileModificationDate);
      NSFileManager::defaultManager()->setAttributes(*attributes, filePath_);
    }
  }
  receivedModificationDate_.reset();
}

// Moving the pointer out leaves connection_ empty before cancel() runs, so the object already
// counts as idle by then. With no connection only the collected body and date are dropped.
void ORVCachedFile::cleanUpConnection() {
  // Released after this returns: the platform may be calling through it.
  auto connection = std::move(connection_);
  if (connection) connection->cancel();
  receivedData_.reset();
  receivedModificationDate_.reset();
}

void ORVCachedFile::reportFailure(const NSErrorPtr& error) {
  if (auto delegate = delegate_.lock()) delegate->cachedFileDownloadDidFail(*this, error);
}

void ORVCachedFile::reportEnd() {
  if (auto delegate = delegate_.lock()) delegate->cachedFileDownloadDidEnd(*this);
}
