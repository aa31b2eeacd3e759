/*
 * Wraps POSIX calls and std::filesystem in methods that answer with a bool or a null pointer and
 * can put the details in an error object. The methods keep no state: each works from the path it
 * is given and looks at the disk afresh. Where a caller can receive an error, the two fail helpers
 * build it from an errno value, the kind of access and the path. Moving between file systems is
 * made of copying and removing, and both creating methods finish with setAttributes.
 */
#include "platform/foundation/NSFileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/internal/FileErrors.h"
#include "platform/foundation/internal/WholeFile.h"

const char* const NSCocoaErrorDomain = "NSCocoaErrorDomain";
const char* const NSFileType = "NSFileType";
const char* const NSFileTypeRegular = "NSFileTypeRegular";
const char* const NSFileTypeDirectory = "NSFileTypeDirectory";
const char* const NSFileTypeSymbolicLink = "NSFileTypeSymbolicLink";
const char* const NSFileTypeUnknown = "NSFileTypeUnknown";
const char* const NSFileSize = "NSFileSize";
const char* const NSFileModificationDate = "NSFileModificationDate";
const char* const NSFileCreationDate = "NSFileCreationDate";
const char* const NSFilePosixPermissions = "NSFilePosixPermissions";

namespace fs = std::filesystem;

namespace {
// Reports a failure through the out-pointer, when given; always false.
bool fail(NSErrorPtr* error, int posix, FileAccess access, const std::string& path) {
  if (error) *error = fileErrorWithPOSIXCode(posix, access, path);
  return false;
}

// Passes the code's number on as an errno value. Zero would read as no error at all, so EIO takes
// its place.
bool fail(NSErrorPtr* error, const std::error_code& code, FileAccess access, const std::string& path) {
  return fail(error, code.value() ? code.value() : EIO, access, path);
}

// Uses lstat, so a symbolic link counts even when its target is gone. Removing, moving and copying
// can therefore act on a broken link, and a destination held by one is refused.
bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Joins seconds and nanoseconds into one double: 10 s and 500000000 ns give 10.5.
std::shared_ptr<NSDate> dateOf(const timespec& time) {
  return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(time.tv_sec) + time.tv_nsec / 1e9);
}

}  // namespace

std::shared_ptr<NSFileManager> NSFileManager::defaultManager() {
  // A function-local static is built on the first call, once even if threads race to it, and later
  // calls share that object.
  static auto manager = std::make_shared<NSFileManager>();
  return manager;
}

bool NSFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
  struct stat info;
  // stat follows links, so a broken link reads as absent here, unlike in exists. When the result
  // is false, isDirectory keeps whatever the caller put in it.
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
  if (isDirectory) *isDirectory = S_ISDIR(info.st_mode);
  return true;
}

bool NSFileManager::isReadableFileAtPath(const std::string& path) const { return ::access(path.c_str(), R_OK) == 0; }

bool NSFileManager::isWritableFileAtPath(const std::string& path) const { return ::access(path.c_str(), W_OK) == 0; }

// Deleting a name changes its folder, not the item, so write and search permission are tested on
// the parent. An empty parent stands for the current folder.
bool NSFileManager::isDeletableFileAtPath(const std::string& path) const {
  std::string parent = stringByDeletingLastPathComponent(path);
  return exists(path) && ::access(parent.empty() ? "." : parent.c_str(), W_OK | X_OK) == 0;
}

bool NSFileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                          const NSDictionary* attributes, NSErrorPtr* error) const {
  if (withIntermediateDirectories) {
    std::error_code code;
    fs::create_directories(path, code);
    bool isDirectory = false;
    // Success is judged by what is at the path afterwards, so the code from create_directories
    // matters only when no folder is there. If it holds no error, EEXIST is reported.
    if (!fileExistsAtPath(path, &isDirectory) || !isDirectory)
      return fail(error, code.value() ? code.value() : EEXIST, FileAccess::Write, path);
  } else if (::mkdir(path.c_str(), 0755) != 0) {
    return fail(error, errno, FileAccess::Write, path);
  }
  // Attributes are applied to a folder that was already there too, and a failure to set them makes
  // the call false although the folder exists.
  return attributes ? setAttributes(*attributes, path, error) : true;
}

bool NSFileManager::createFileAtPath(const std::string& path, const NSData* contents,
                                     const NSDictionary* attributes) const {
  // A result that converts to true means the write failed, hence the reversed test.
  if (writeWholeFile(path, contents ? contents->view() : std::string_view(), true)) return false;
  return attributes ? setAttributes(*attributes, path, nullptr) : true;
}

bool NSFileManager::removeItemAtPath(const std::string& path, NSErrorPtr* error) const {
  // remove_all treats a missing item as nothing to remove, not as an error, so absence has to be
  // caught first.
  if (!exists(path)) return fail(error, ENOENT, FileAccess::Write, path);
  std::error_code code;
  fs::remove_all(path, code);
  if (code) return fail(error, code, FileAccess::Write, path);
  return true;
}

bool NSFileManager::moveItemAtPath(const std::string& source, const std::string& destination,
                                   NSErrorPtr* error) const {
  if (!exists(source)) return fail(error, ENOENT, FileAccess::Write, source);
  // rename would silently replace an existing file, so the destination is checked beforehand.
  if (exists(destination)) return fail(error, EEXIST, FileAccess::Write, destination);
  if (::rename(source.c_str(), destination.c_str()) == 0) return true;
  // EXDEV means the two paths lie on different file systems, which rename cannot span; any other
  // failure is final.
  if (errno != EXDEV) return fail(error, errno, FileAccess::Write, source);
  // The && keeps the source in place until the copy has succeeded.
  return copyItemAtPath(source, destination, error) && removeItemAtPath(source, error);
}

bool NSFileManager::copyItemAtPath(const std::string& source, const std::string& destination,
                                   NSErrorPtr* error) const {
  if (!exists(source)) return fail(error, ENOENT, FileAccess::Read, source);
  if (exists(destination)) return fail(error, EEXIST, FileAccess::Write, destination);
  std::error_code code;
  // copy_symlinks recreates links as links; without it their targets would be copied.
  fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
  if (code) return fail(error, code, FileAccess::Write, destination);
  return true;
}

std::shared_ptr<NSArray> NSFileManager::contentsOfDirectoryAtPath(const std::string& path, NSErrorPtr* error) const {
  std::error_code code;
  fs::directory_iterator it(path, code);
  // The comma operator runs fail for its effect on the out-pointer and then yields null, as a bool
  // cannot be returned here.
  if (code) return fail(error, code, FileAccess::Read, path), nullptr;
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(code)) {
    if (code) return fail(error, code, FileAccess::Read, path), nullptr;
    names.push_back(it->path().filename().string());
  }
  // The file system gives names in no set order, so sorting makes the result repeatable. The
  // comparison is by byte: "Z" comes before "a".
  std::sort(names.begin(), names.end());
  auto result = NSMutableArray::arrayWithCapacity(names.size());
  for (auto& name : names) result->addObject(NSStr(std::move(name)));
  return result->copy();
}

std::shared_ptr<NSArray> NSFileManager::subpathsOfDirectoryAtPath(const std::string& path, NSErrorPtr* error) const {
  std::error_code code;
  fs::recursive_directory_iterator it(path, code);
  if (code) return fail(error, code, FileAccess::Read, path), nullptr;
  std::vector<std::string> paths;
  for (; it != fs::recursive_directory_iterator(); it.increment(code)) {
    if (code) return fail(error, code, FileAccess::Read, path), nullptr;
    paths.push_back(fs::relative(it->path(), path, code).string());
  }
  std::sort(paths.begin(), paths.end());
  auto result = NSMutableArray::arrayWithCapacity(paths.size());
  for (auto& p : paths) result->addObject(NSStr(std::move(p)));
  return result->copy();
}

std::shared_ptr<NSData> NSFileManager::contentsAtPath(const std::string& path) const {
  return NSData::dataWithContentsOfFile(path);
}

std::shared_ptr<NSDictionary> NSFileManager::attributesOfItemAtPath(const std::string& path, NSErrorPtr* error) const {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return fail(error, errno, FileAccess::Read, path), nullptr;
  // Sockets, pipes and devices match none of the three tests and come out as unknown.
  const char* type = S_ISREG(info.st_mode)   ? NSFileTypeRegular
                     : S_ISDIR(info.st_mode) ? NSFileTypeDirectory
                     : S_ISLNK(info.st_mode) ? NSFileTypeSymbolicLink
                                             : NSFileTypeUnknown;
  auto attributes = NSMutableDictionary::dictionary();
  attributes->setObjectForKey(NSStr(type), NSFileType);
  attributes->setObjectForKey(NSNumber::numberWithUnsignedLongLong(static_cast<unsigned long long>(info.st_size)),
                              NSFileSize);
  attributes->setObjectForKey(dateOf(info.st_mtim), NSFileModificationDate);
  attributes->setObjectForKey(dateOf(info.st_ctim), NSFileCreationDate);
  // The mask strips the file type bits and keeps the permission, set-ID and sticky bits: 0100644
  // becomes 0644.
  attributes->setObjectForKey(NSNumber::numberWithUnsignedLongLong(info.st_mode & 07777), NSFilePosixPermissions);
  return attributes->copy();
}

// Keys other than the two read here are ignored. The date goes first, so a failure there leaves
// the permissions untouched, while a failed chmod leaves the new date in place.
bool NSFileManager::setAttributes(const NSDictionary& attributes, const std::string& path, NSErrorPtr* error) const {
  if (auto date = as<NSDate>(attributes.objectForKey(NSFileModificationDate))) {
    double seconds = date->timeIntervalSince1970();
    // tv_nsec may not be negative, so the split rounds down instead of towards zero: -1.25 s
    // becomes -2 s plus 750000000 ns.
    double whole = std::floor(seconds);
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(whole);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return fail(error, errno, FileAccess::Write, path);
  }
  if (auto mode = as<NSNumber>(attributes.objectForKey(NSFilePosixPermissions))) {
    if (::chmod(path.c_str(), static_cast<mode_t>(mode->unsignedLongLongValue() & 07777)) != 0)
      return fail(error, errno, FileAccess::Write, path);
  }
  return true;
}

std::string NSFileManager::currentDirectoryPath() const {
  // The error_code overload keeps a failed lookup from throwing; the result is then an empty
  // string.
  std::error_code code;
  return fs::current_path(code).string();
}
