#pragma once
// Where the application's files live: the read-only resources shipped with
// it, the documents folder of the user's home, the local database's file and
// the names of the smaller variants of an image file. Every call asks the
// platform afresh; nothing is kept.

#include <string>
#include <string_view>

#include "platform/foundation/NSObject.h"

class FileSystemClass : public NSObject {
 public:
  NS_DECLARE_CLASS(FileSystemClass)

  static std::string getDocumentsPath();
  static std::string getResourcePath();
  // The documents path joined with the "dbname" of the "systemConfig"
  // property list; empty when that list or its "dbname" is missing.
  static std::string getDBPath();

  static bool checkFileExistAbsPath(const std::string& path);
  // Both answer whether a file or folder of that name is in the documents folder.
  static bool checkExistsFolder(std::string_view name);
  static bool checkFileExistPathAtDocuments(std::string_view name);
  // Creates the folder (never its parents) in the documents folder. YES only
  // when it was missing and now exists.
  static bool createFolder(std::string_view name);

  // "photo.jpg" -> "photo_small.jpg" (logged); "photo" -> "photo_small".
  static std::string getSmallFileName(std::string_view name);
  // "photo.jpg", "200" -> "photo_200.jpg"; "photo" stays "photo".
  static std::string getSmallFileNameForImgServerSizex(std::string_view name, std::string_view size);
};
