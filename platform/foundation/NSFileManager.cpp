#include "platform/foundation/NSFileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPathUtilities.h"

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
enum class Access { Read, Write };

long long cocoaCode(int posix, Access access) {
  switch (posix) {
    case ENOENT:
    case ENOTDIR:
      return access == Access::Read ? NSFileReadNoSuchFileError : NSFileNoSuchFileError;
    case EEXIST:
    case ENOTEMPTY:
      return NSFileWriteFileExistsError;
    case EACCES:
    case EPERM:
      return access == Access::Read ? NSFileReadNoPermissionError : NSFileWriteNoPermissionError;
    case ENOSPC:
    case EDQUOT:
      return NSFileWriteOutOfSpaceError;
    case EROFS:
      return NSFileWriteVolumeReadOnlyError;
    default:
      return access == Access::Read ? NSFileReadUnknownError : NSFileWriteUnknownError;
  }
}

// Reports a failure through the out-pointer, when given; always false.
bool fail(NSErrorPtr* error, int posix, Access access, const std::string& path) {
  if (!error) return false;
  auto underlying = NSError::errorWithDomain(
      NSPOSIXErrorDomain, posix, NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr(std::strerror(posix))}}));
  auto info = NSDictionary::withStringKeys({
      {NSFilePathErrorKey, NSStr(path)},
      {NSUnderlyingErrorKey, underlying},
      {NSLocalizedDescriptionKey,
       NSStr("The operation couldn\u2019t be completed. (" + std::string(std::strerror(posix)) + ")")},
  });
  *error = NSError::errorWithDomain(NSCocoaErrorDomain, cocoaCode(posix, access), info);
  return false;
}

bool fail(NSErrorPtr* error, const std::error_code& code, Access access, const std::string& path) {
  return fail(error, code.value() ? code.value() : EIO, access, path);
}

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::shared_ptr<NSDate> dateOf(const timespec& time) {
  return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(time.tv_sec) + time.tv_nsec / 1e9);
}

std::string temporarySibling(const std::string& path) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
  return stringByDeletingLastPathComponent(path) + "/." + lastPathComponent(path) + suffix;
}

bool writeWhole(const std::string& path, const NSData* contents) {
  std::string temporary = temporarySibling(path);
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::uint8_t* bytes = contents ? contents->bytes() : nullptr;
  std::size_t left = contents ? contents->length() : 0;
  bool ok = true;
  while (left > 0) {
    ssize_t written = ::write(fd, bytes, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  int saved = errno;
  ::close(fd);
  if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
  saved = errno;
  ::unlink(temporary.c_str());
  errno = saved;
  return false;
}
}  // namespace

std::shared_ptr<NSFileManager> NSFileManager::defaultManager() {
  static auto manager = std::make_shared<NSFileManager>();
  return manager;
}

bool NSFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
  if (isDirectory) *isDirectory = S_ISDIR(info.st_mode);
  return true;
}

bool NSFileManager::isReadableFileAtPath(const std::string& path) const { return ::access(path.c_str(), R_OK) == 0; }

bool NSFileManager::isWritableFileAtPath(const std::string& path) const { return ::access(path.c_str(), W_OK) == 0; }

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
    if (!fileExistsAtPath(path, &isDirectory) || !isDirectory)
      return fail(error, code.value() ? code.value() : EEXIST, Access::Write, path);
  } else if (::mkdir(path.c_str(), 0755) != 0) {
    return fail(error, errno, Access::Write, path);
  }
  return attributes ? setAttributes(*attributes, path, error) : true;
}

bool NSFileManager::createFileAtPath(const std::string& path, const NSData* contents,
                                     const NSDictionary* attributes) const {
  if (!writeWhole(path, contents)) return false;
  return attributes ? setAttributes(*attributes, path, nullptr) : true;
}

bool NSFileManager::removeItemAtPath(const std::string& path, NSErrorPtr* error) const {
  if (!exists(path)) return fail(error, ENOENT, Access::Write, path);
  std::error_code code;
  fs::remove_all(path, code);
  if (code) return fail(error, code, Access::Write, path);
  return true;
}

bool NSFileManager::moveItemAtPath(const std::string& source, const std::string& destination,
                                   NSErrorPtr* error) const {
  if (!exists(source)) return fail(error, ENOENT, Access::Write, source);
  if (exists(destination)) return fail(error, EEXIST, Access::Write, destination);
  if (::rename(source.c_str(), destination.c_str()) == 0) return true;
  if (errno != EXDEV) return fail(error, errno, Access::Write, source);
  return copyItemAtPath(source, destination, error) && removeItemAtPath(source, error);
}

bool NSFileManager::copyItemAtPath(const std::string& source, const std::string& destination,
                                   NSErrorPtr* error) const {
  if (!exists(source)) return fail(error, ENOENT, Access::Read, source);
  if (exists(destination)) return fail(error, EEXIST, Access::Write, destination);
  std::error_code code;
  fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
  if (code) return fail(error, code, Access::Write, destination);
  return true;
}

std::shared_ptr<NSArray> NSFileManager::contentsOfDirectoryAtPath(const std::string& path, NSErrorPtr* error) const {
  std::error_code code;
  fs::directory_iterator it(path, code);
  if (code) return fail(error, code, Access::Read, path), nullptr;
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(code)) {
    if (code) return fail(error, code, Access::Read, path), nullptr;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  auto result = NSMutableArray::arrayWithCapacity(names.size());
  for (auto& name : names) result->addObject(NSStr(std::move(name)));
  return result->copy();
}

std::shared_ptr<NSArray> NSFileManager::subpathsOfDirectoryAtPath(const std::string& path, NSErrorPtr* error) const {
  std::error_code code;
  fs::recursive_directory_iterator it(path, code);
  if (code) return fail(error, code, Access::Read, path), nullptr;
  std::vector<std::string> paths;
  for (; it != fs::recursive_directory_iterator(); it.increment(code)) {
    if (code) return fail(error, code, Access::Read, path), nullptr;
    paths.push_back(fs::relative(it->path(), path, code).string());
  }
  std::sort(paths.begin(), paths.end());
  auto result = NSMutableArray::arrayWithCapacity(paths.size());
  for (auto& p : paths) result->addObject(NSStr(std::move(p)));
  return result->copy();
}

std::shared_ptr<NSData> NSFileManager::contentsAtPath(const std::string& path) const {
  bool isDirectory = false;
  if (!fileExistsAtPath(path, &isDirectory) || isDirectory) return nullptr;
  return NSData::dataWithContentsOfFile(path);
}

std::shared_ptr<NSDictionary> NSFileManager::attributesOfItemAtPath(const std::string& path, NSErrorPtr* error) const {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return fail(error, errno, Access::Read, path), nullptr;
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
  attributes->setObjectForKey(NSNumber::numberWithUnsignedLongLong(info.st_mode & 07777), NSFilePosixPermissions);
  return attributes->copy();
}

bool NSFileManager::setAttributes(const NSDictionary& attributes, const std::string& path, NSErrorPtr* error) const {
  if (auto date = as<NSDate>(attributes.objectForKey(NSFileModificationDate))) {
    double seconds = date->timeIntervalSince1970();
    double whole = std::floor(seconds);
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(whole);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return fail(error, errno, Access::Write, path);
  }
  if (auto mode = as<NSNumber>(attributes.objectForKey(NSFilePosixPermissions))) {
    if (::chmod(path.c_str(), static_cast<mode_t>(mode->unsignedLongLongValue() & 07777)) != 0)
      return fail(error, errno, Access::Write, path);
  }
  return true;
}

std::string NSFileManager::currentDirectoryPath() const {
  std::error_code code;
  return fs::current_path(code).string();
}
