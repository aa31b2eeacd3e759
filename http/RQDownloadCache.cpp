/*
 * Maps each URL to a pair of files named by a digest of the URL, and finds, checks and removes
 * them in the session and permanent stores. Lookups build a file name, let pathToFile search both
 * stores, and compare the body with its stored headers before handing it out. Paths for storing
 * come from the request's own storage policy instead and need not exist yet. Shared state is read
 * and changed under a replaceable recursive lock, and an empty path or key means a miss
 * throughout.
 */
#include "http/RQDownloadCache.h"

#include <algorithm>
#include <cstdio>

#include "http/RQCachedEntryFiles.h"
#include "http/RQHTTPRequest.h"
#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/MD5Digest.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"

namespace {

// These names are part of the layout on disk: after a change, entries already stored are no longer
// found.
constexpr const char* kSessionStore = "SessionStore";
constexpr const char* kPermanentStore = "PermanentStore";
constexpr const char* kHeadersExtension = "cachedheaders";

// The body file's extension: the URL's own, except that pages made by a
// server-side script are kept as html.
std::string bodyExtensionForURL(const NSURLPtr& url) {
  std::string extension = url->pathExtension();
  const auto& html = RQDownloadCache::fileExtensionsToHandleAsHTML();
  // Only the comparison ignores case: "PHP" becomes "html", while "PNG" is kept as "PNG".
  if (extension.empty() || std::find(html.begin(), html.end(), asciiLowercased(extension)) != html.end()) return "html";
  return extension;
}

std::string fileNameForURL(const NSURLPtr& url, const std::string& extension) {
  std::string key = RQDownloadCache::keyForURL(url);
  // An empty key must give an empty name, not ".html", because the path methods take an empty name
  // as a miss.
  return key.empty() ? std::string() : key + "." + extension;
}

void makeFolderUnlessPresent(const std::string& path) {
  auto fileManager = NSFileManager::defaultManager();
  bool isDirectory = false;
  if (fileManager->fileExistsAtPath(path, &isDirectory)) {
    if (isDirectory) return;
    NSException::raise("FileExistsAtCachePath",
                       "Cannot create a directory for the cache at '" + path + "', because a file already exists");
  }
  fileManager->createDirectoryAtPath(path, true);
  // Success is judged by the folder being there afterwards, whoever made it, not by the result of
  // the call.
  if (!fileManager->fileExistsAtPath(path, &isDirectory) || !isDirectory) {
    NSException::raise("FailedToCreateCacheDirectory", "Failed to create a directory for the cache at '" + path + "'");
  }
}

}  // namespace

// The lock has to be recursive because locked methods call each other: cachedResponseDataForURL
// calls pathToCachedResponseDataForURL, which calls pathToFile, and each takes it.
RQDownloadCache::RQDownloadCache() : accessLock_(std::make_shared<std::recursive_mutex>()) {}

std::shared_ptr<RQDownloadCache> RQDownloadCache::sharedCache() {
  // Never released: requests may still reach it while the process ends.
  static auto* creationLock = new std::mutex();
  static auto* cache = new std::shared_ptr<RQDownloadCache>();
  std::lock_guard<std::mutex> lock(*creationLock);
  if (!*cache) {
    auto created = std::make_shared<RQDownloadCache>();
    // Done before the cache is published: if a folder cannot be made and this raises, the next
    // call starts again with a new object.
    created->setStoragePath(stringByAppendingPathComponent(userDirectoryPath(NSCachesDirectory), "RQHTTPRequestCache"));
    *cache = created;
  }
  return *cache;
}

// --- properties ---

int RQDownloadCache::defaultCachePolicy() const {
  auto hold = locked();
  return defaultCachePolicy_;
}

void RQDownloadCache::setDefaultCachePolicy(int policy) {
  auto hold = locked();
  defaultCachePolicy_ = policy == RQCachePolicyDefault ? RQCachePolicyRevalidateStale : policy;
}

std::string RQDownloadCache::storagePath() const {
  auto hold = locked();
  return storagePath_;
}

void RQDownloadCache::setStoragePath(const std::string& path) {
  auto hold = locked();
  // This clears the session store of the old path, so it must come before the assignment; the call
  // at the end clears what an earlier run left under the new path. The permanent stores are not
  // touched. If making a folder raises, the new path stays set.
  clearCachedResponsesForStoragePolicy(RQCacheStorageSession);
  storagePath_ = path;
  if (path.empty()) return;
  for (const std::string& folder : {path, stringByAppendingPathComponent(path, kSessionStore),
                                    stringByAppendingPathComponent(path, kPermanentStore)}) {
    makeFolderUnlessPresent(folder);
  }
  clearCachedResponsesForStoragePolicy(RQCacheStorageSession);
}

std::shared_ptr<std::recursive_mutex> RQDownloadCache::accessLock() const {
  // This mutex guards only the pointer. The copy returned keeps the lock alive even if
  // setAccessLock replaces it while it is held.
  std::lock_guard<std::mutex> slot(accessLockSlot_);
  return accessLock_;
}

// The lock must not be null, since Locked dereferences it. Calls exclude each other only when they
// took the same lock, so it should be set before several threads use the cache.
void RQDownloadCache::setAccessLock(std::shared_ptr<std::recursive_mutex> lock) {
  std::lock_guard<std::mutex> slot(accessLockSlot_);
  accessLock_ = std::move(lock);
}

bool RQDownloadCache::shouldRespectCacheControlHeaders() const {
  auto hold = locked();
  return shouldRespectCacheControlHeaders_;
}

void RQDownloadCache::setShouldRespectCacheControlHeaders(bool respect) {
  auto hold = locked();
  shouldRespectCacheControlHeaders_ = respect;
}

// --- keys and paths ---

std::string RQDownloadCache::keyForURL(const NSURLPtr& url) {
  if (!url || url->absoluteString().empty()) return {};
  std::string text = url->absoluteString();
  // One trailing slash is dropped, so "/a/" and "/a" share an entry. The rest of the URL counts as
  // written, including case and query.
  if (text.back() == '/') text.pop_back();
  std::string key;
  char hex[3];
  for (auto byte : md5Digest(text.data(), text.size())) {
    // Two digits per byte, zero-padded: 0x0A gives "0A". The 16 digest bytes make a key of 32
    // characters, and the third char of the buffer holds the terminator.
    std::snprintf(hex, sizeof hex, "%02X", byte);
    key += hex;
  }
  return key;
}

const std::vector<std::string>& RQDownloadCache::fileExtensionsToHandleAsHTML() {
  static const std::vector<std::string> extensions = {"asp", "aspx", "jsp", "php", "rb", "py", "pl", "cgi"};
  return extensions;
}

std::string RQDownloadCache::storeFolder(int storagePolicy) const {
  return stringByAppendingPathComponent(storagePath_,
                                        storagePolicy == RQCacheStorageSession ? kSessionStore : kPermanentStore);
}

std::string RQDownloadCache::pathToFile(const std::string& fileName) {
  auto hold = locked();
  if (storagePath_.empty() || fileName.empty()) return {};
  auto fileManager = NSFileManager::defaultManager();
  // The order matters when both stores have the file: the session copy wins.
  for (int store : {RQCacheStorageSession, RQCacheStoragePermanent}) {
    std::string path = stringByAppendingPathComponent(storeFolder(store), fileName);
    if (fileManager->fileExistsAtPath(path)) return path;
  }
  return {};
}

std::string RQDownloadCache::pathToCachedResponseHeadersForURL(const NSURLPtr& url) {
  return pathToFile(fileNameForURL(url, kHeadersExtension));
}

std::string RQDownloadCache::pathToCachedResponseDataForURL(const NSURLPtr& url) {
  auto hold = locked();
  std::string path = pathToFile(fileNameForURL(url, bodyExtensionForURL(url)));
  if (path.empty()) return {};
  // A body cut short or altered since it was stored is not handed out.
  auto headers = readCachedHeaders(pathToCachedResponseHeadersForURL(url));
  // Without headers there is no length to compare with, and the path is returned unchecked.
  // Callers that need a complete entry go through wholeEntryHeadersForURL, which requires both
  // files.
  return headers && !bodyMatchesHeaders(path, *headers) ? std::string() : path;
}

std::string RQDownloadCache::pathToStoreFileForRequest(RQHTTPRequest* request, const std::string& extension) {
  auto hold = locked();
  std::string fileName = fileNameForURL(request->url(), extension);
  if (storagePath_.empty() || fileName.empty()) return {};
  return stringByAppendingPathComponent(storeFolder(request->cacheStoragePolicy()), fileName);
}

std::string RQDownloadCache::pathToStoreCachedResponseHeadersForRequest(RQHTTPRequest* request) {
  return pathToStoreFileForRequest(request, kHeadersExtension);
}

std::string RQDownloadCache::pathToStoreCachedResponseDataForRequest(RQHTTPRequest* request) {
  return pathToStoreFileForRequest(request, bodyExtensionForURL(request->url()));
}

// --- lookups ---

std::shared_ptr<NSDictionary> RQDownloadCache::cachedResponseHeadersForURL(const NSURLPtr& url) {
  auto hold = locked();
  return readCachedHeaders(pathToCachedResponseHeadersForURL(url));
}

std::shared_ptr<NSData> RQDownloadCache::cachedResponseDataForURL(const NSURLPtr& url) {
  auto hold = locked();
  std::string path = pathToCachedResponseDataForURL(url);
  return path.empty() ? nullptr : NSData::dataWithContentsOfFile(path);
}

std::shared_ptr<NSDictionary> RQDownloadCache::wholeEntryHeadersForURL(const NSURLPtr& url) {
  auto hold = locked();
  auto headers = cachedResponseHeadersForURL(url);
  // The body path is empty when the body is missing or does not match its headers, so either case
  // rejects the entry. Holding the lock across both lookups keeps a store through this cache from
  // coming between them.
  return headers && !pathToCachedResponseDataForURL(url).empty() ? headers : nullptr;
}

// --- removal ---

void RQDownloadCache::removeCachedDataForRequest(RQHTTPRequest* request) { removeCachedDataForURL(request->url()); }

void RQDownloadCache::removeCachedDataForURL(const NSURLPtr& url) {
  auto hold = locked();
  auto fileManager = NSFileManager::defaultManager();
  // Headers go first: if removal stops halfway, the body left behind has no headers and does not
  // count as a whole entry.
  for (const std::string& extension : {std::string(kHeadersExtension), bodyExtensionForURL(url)}) {
    std::string path = pathToFile(fileNameForURL(url, extension));
    if (!path.empty()) fileManager->removeItemAtPath(path);
  }
}

void RQDownloadCache::clearCachedResponsesForStoragePolicy(int storagePolicy) {
  auto hold = locked();
  if (storagePath_.empty()) return;
  std::string folder = storeFolder(storagePolicy);
  auto fileManager = NSFileManager::defaultManager();
  bool isDirectory = false;
  // A store folder that was never made counts as already empty.
  if (!fileManager->fileExistsAtPath(folder, &isDirectory) || !isDirectory) return;
  auto entries = fileManager->contentsOfDirectoryAtPath(folder);
  if (!entries) NSException::raise("FailedToTraverseCacheDirectory", "Listing cache directory failed at path '" + folder + "'");
  for (const auto& entry : *entries) {
    // The first failure raises and leaves the remaining entries in place. setStoragePath clears
    // through here too, so it can raise for the same reason.
    if (!fileManager->removeItemAtPath(stringByAppendingPathComponent(folder, entry->description()))) {
      NSException::raise("FailedToRemoveCacheFile", "Failed to remove cached data at path '" + folder + "'");
    }
  }
}
