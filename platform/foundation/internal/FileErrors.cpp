/*
 * Turns an errno value into a Cocoa error that carries the file's path and wraps the POSIX error
 * it came from.
 */
#include "platform/foundation/internal/FileErrors.h"

#include <cerrno>
#include <cstring>

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"

namespace {
// The access decides between codes that exist for both directions: ENOENT gives
// NSFileReadNoSuchFileError for a read and NSFileNoSuchFileError for a write. Existing files, lack
// of space and read-only volumes give write codes whatever the access, and unlisted values end in
// the unknown error of their direction.
long long cocoaFileErrorCode(int posix, FileAccess access) {
  const bool reading = access == FileAccess::Read;
  switch (posix) {
    case ENOENT:
    case ENOTDIR: return reading ? NSFileReadNoSuchFileError : NSFileNoSuchFileError;
    case EEXIST:
    case ENOTEMPTY: return NSFileWriteFileExistsError;
    case EACCES:
    case EPERM: return reading ? NSFileReadNoPermissionError : NSFileWriteNoPermissionError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return NSFileWriteOutOfSpaceError;
    case EROFS: return NSFileWriteVolumeReadOnlyError;
    default: return reading ? NSFileReadUnknownError : NSFileWriteUnknownError;
  }
}
}  // namespace

NSErrorPtr fileErrorWithPOSIXCode(int posix, FileAccess access, const std::string& path) {
  auto underlying = NSError::errorWithDomain(
      NSPOSIXErrorDomain, posix,
      NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr(std::strerror(posix))}}));
  auto info = NSDictionary::withStringKeys({
      {NSFilePathErrorKey, NSStr(path)},
      {NSUnderlyingErrorKey, underlying},
      {NSLocalizedDescriptionKey,
       NSStr("The operation couldn\u2019t be completed. (" + std::string(std::strerror(posix)) + ")")},
  });
  return NSError::errorWithDomain(NSCocoaErrorDomain, cocoaFileErrorCode(posix, access), info);
}
