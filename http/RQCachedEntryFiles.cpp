/*
 * Loads a cached entry's header dictionary, checks the body file against the length recorded in
 * it, and puts new entry files in place.
 */
#include "http/RQCachedEntryFiles.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "http/FileReplacement.h"
#include "http/RQCacheDelegate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"

std::shared_ptr<NSDictionary> readCachedHeaders(const std::string& path) {
  if (path.empty()) return nullptr;
  auto contents = NSData::dataWithContentsOfFile(path);
  if (!contents) return nullptr;
  // A property list with another root, such as an array, casts to nil and so counts as no entry.
  auto headers = std::dynamic_pointer_cast<NSDictionary>(
      NSPropertyListSerialization::propertyListWithData(*contents, NSPropertyListMutableContainers));
  if (!headers || !headers->objectForKey(RQCachedResponseStatusCodeHeader)) return nullptr;
  return headers;
}

bool bodyMatchesHeaders(const std::string& bodyPath, const NSDictionary& headers) {
  // A length stored as anything but a number also casts to nil, and the body then passes
  // unchecked.
  auto promised = std::dynamic_pointer_cast<NSNumber>(headers.objectForKey(RQCachedResponseBodyLengthHeader));
  if (!promised) return true;
  std::error_code error;
  // The error code overload reports a missing body without throwing; with 500 promised, a 320-byte
  // file fails.
  auto size = std::filesystem::file_size(bodyPath, error);
  return !error && static_cast<long long>(size) == promised->longLongValue();
}

bool writeCachedFile(const NSData& contents, const std::string& path) {
  return NSFileManager::defaultManager()->createFileAtPath(path, &contents);
}

bool copyCachedFile(const std::string& source, const std::string& path) {
  return replaceFileWithCopy(source, path, nullptr);
}
