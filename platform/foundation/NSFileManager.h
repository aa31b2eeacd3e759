#pragma once
// Files and folders. Failures come back as errors of "NSCocoaErrorDomain"
// carrying the path under NSFilePathErrorKey and the system's error as the
// underlying error ("NSPOSIXErrorDomain", errno as the code).

#include <memory>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"

extern const char* const NSCocoaErrorDomain;
extern const char* const NSPOSIXErrorDomain;  // defined with the streams

enum NSCocoaFileErrorCode : long long {
  NSFileNoSuchFileError = 4,
  NSFileReadUnknownError = 256,
  NSFileReadNoPermissionError = 257,
  NSFileReadNoSuchFileError = 260,
  NSFileWriteUnknownError = 512,
  NSFileWriteNoPermissionError = 513,
  NSFileWriteFileExistsError = 516,
  NSFileWriteOutOfSpaceError = 640,
  NSFileWriteVolumeReadOnlyError = 642,
};

// Attribute keys and file types.
extern const char* const NSFileType;
extern const char* const NSFileTypeRegular;
extern const char* const NSFileTypeDirectory;
extern const char* const NSFileTypeSymbolicLink;
extern const char* const NSFileTypeUnknown;
extern const char* const NSFileSize;
extern const char* const NSFileModificationDate;
extern const char* const NSFileCreationDate;
extern const char* const NSFilePosixPermissions;

class NSFileManager : public NSObject {
 public:
  static std::shared_ptr<NSFileManager> defaultManager();

  NS_DECLARE_CLASS(NSFileManager)

  bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;
  bool isReadableFileAtPath(const std::string& path) const;
  bool isWritableFileAtPath(const std::string& path) const;
  bool isDeletableFileAtPath(const std::string& path) const;

  // Without intermediate folders an existing item at the path is an error;
  // with them an existing folder counts as success.
  bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                             const NSDictionary* attributes = nullptr, NSErrorPtr* error = nullptr) const;
  // Creates or replaces the file with the bytes (none: an empty file),
  // written whole through a temporary file.
  bool createFileAtPath(const std::string& path, const NSData* contents,
                        const NSDictionary* attributes = nullptr) const;
  // Removes a file or a folder with everything in it.
  bool removeItemAtPath(const std::string& path, NSErrorPtr* error = nullptr) const;
  // Both refuse an existing destination (NSFileWriteFileExistsError).
  bool moveItemAtPath(const std::string& source, const std::string& destination, NSErrorPtr* error = nullptr) const;
  bool copyItemAtPath(const std::string& source, const std::string& destination, NSErrorPtr* error = nullptr) const;

  // Names of the folder's items (sorted), or nothing on an error.
  std::shared_ptr<NSArray> contentsOfDirectoryAtPath(const std::string& path, NSErrorPtr* error = nullptr) const;
  // Paths, relative to the folder, of every item below it at any depth (sorted).
  std::shared_ptr<NSArray> subpathsOfDirectoryAtPath(const std::string& path, NSErrorPtr* error = nullptr) const;
  std::shared_ptr<NSData> contentsAtPath(const std::string& path) const;

  // NSFileType, NSFileSize, NSFileModificationDate, NSFileCreationDate (the
  // status change time) and NSFilePosixPermissions. A symbolic link is
  // described itself, not followed.
  std::shared_ptr<NSDictionary> attributesOfItemAtPath(const std::string& path, NSErrorPtr* error = nullptr) const;
  // Sets NSFileModificationDate (access time too) and NSFilePosixPermissions.
  bool setAttributes(const NSDictionary& attributes, const std::string& path, NSErrorPtr* error = nullptr) const;

  std::string currentDirectoryPath() const;
};
