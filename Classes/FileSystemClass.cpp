/*
 * Builds paths in the documents folder and the bundle, tests and creates entries there, and
 * derives names for image variants. The documents path is the base for the folder calls and the
 * database path, and the existence checks all end in checkFileExistAbsPath(). The name helpers
 * work on text alone and never touch the disk.
 */
#include "Classes/FileSystemClass.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyList.h"
#include "platform/foundation/NSString.h"

namespace {
std::string documentsPathJoinedWith(std::string_view name) {
  return stringByAppendingPathComponent(FileSystemClass::getDocumentsPath(), name);
}
}  // namespace

// Takes the first folder the search returns and expands a leading tilde; with no folder the answer
// is empty.
std::string FileSystemClass::getDocumentsPath() {
  auto folders = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true);
  id first = folders ? folders->firstObject() : nullptr;
  return first ? stringByExpandingTildeInPath(first->description()) : std::string();
}

std::string FileSystemClass::getResourcePath() { return NSBundle::mainBundle()->resourcePath(); }

// Only puts the path together: a result that is not empty does not mean the database file exists.
std::string FileSystemClass::getDBPath() {
  std::string configPath = NSBundle::mainBundle()->pathForResource("systemConfig", "plist");
  if (configPath.empty()) return {};
  auto config = dictionaryWithContentsOfFile(configPath);
  auto name = config ? as<NSString>(config->objectForKey("dbname")) : nullptr;
  if (!name || name->str().empty()) return {};
  return stringByAppendingPathComponent(getDocumentsPath(), name->str());
}

bool FileSystemClass::checkFileExistAbsPath(const std::string& path) {
  return NSFileManager::defaultManager()->fileExistsAtPath(path);
}

bool FileSystemClass::checkExistsFolder(std::string_view name) {
  return checkFileExistAbsPath(documentsPathJoinedWith(name));
}

bool FileSystemClass::checkFileExistPathAtDocuments(std::string_view name) {
  return checkFileExistAbsPath(stringByAppendingPathComponent(getDocumentsPath(), name));
}

// False also covers a name already taken, by a file or a folder, so it does not tell a caller that
// the folder is absent; checkExistsFolder() answers that.
bool FileSystemClass::createFolder(std::string_view name) {
  std::string path = documentsPathJoinedWith(name);
  auto files = NSFileManager::defaultManager();
  // A folder that could not be made (a missing parent, no permission) is a
  // failure too, not only one that was there already.
  if (!files->fileExistsAtPath(path) && files->createDirectoryAtPath(path, false)) {
    NSLog("目录创建成功");
    return true;
  }
  NSLog("目录创建失败");
  return false;
}

std::string FileSystemClass::getSmallFileName(std::string_view name) {
  std::string extension = pathExtension(name);
  if (extension.empty()) return std::string(name) + "_small";
  // Only the last extension is split off: "a.tar.gz" has the extension "gz" and becomes
  // "a.tar_small.gz".
  std::string small = stringByDeletingPathExtension(name) + stringWithFormat("_small.%@", extension);
  NSLog("%@", small);
  return small;
}

// Without an extension the size is ignored and the name comes back unchanged, whereas
// getSmallFileName() still adds its suffix.
std::string FileSystemClass::getSmallFileNameForImgServerSizex(std::string_view name, std::string_view size) {
  std::string extension = pathExtension(name);
  if (extension.empty()) return std::string(name);
  return stringByDeletingPathExtension(name) + stringWithFormat("_%@.%@", size, extension);
}
