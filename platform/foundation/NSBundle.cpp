/*
 * Finds resources by name in a folder and its language subfolders, and reads the information
 * dictionary and string tables stored there. Lookups start from resourcePath, which is worked out
 * afresh at each call, so both caches remember which resource folder they were filled from. The
 * caches are guarded by lock_, a mutex that one thread cannot take twice; path lookups therefore
 * run without it, and infoDictionary must not be called while it is held.
 */
#include "platform/foundation/NSBundle.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyList.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/internal/StringsFile.h"

namespace {
// Goes through the /proc/self/exe link of Linux, which names the running program wherever it was
// started from; if it cannot be read, the working directory stands in.
std::string executableFolder() {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::filesystem::current_path(error).string();
  return executable.parent_path().string();
}

std::string processName() {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? "Quorlin" : executable.filename().string();
}

bool isFolder(const std::string& path) {
  bool directory = false;
  return NSFileManager::defaultManager()->fileExistsAtPath(path, &directory) && directory;
}

bool isFile(const std::string& path) {
  bool directory = false;
  return NSFileManager::defaultManager()->fileExistsAtPath(path, &directory) && !directory;
}

// The type may come with or without its dot: "logo" with "png" or ".png" gives "logo.png".
std::string fileName(std::string_view name, std::string_view type) {
  std::string file(name);
  if (!type.empty()) {
    if (!type.starts_with('.')) file += '.';
    file += type;
  }
  return file;
}

// The folders searched for a resource, most specific first.
std::vector<std::string> searchFolders(const std::string& resources, std::string_view directory) {
  // Order decides which file wins. With "pt-BR" preferred the list runs base, pt-BR.lproj,
  // pt.lproj, then Base.lproj and en.lproj, so an unlocalized file hides a translated one of the
  // same name.
  std::string base = directory.empty() ? resources : stringByAppendingPathComponent(resources, directory);
  std::vector<std::string> folders{base};
  auto languages = NSLocale::preferredLanguages();
  for (const id& language : *languages) {
    std::string code = language->description();
    folders.push_back(stringByAppendingPathComponent(base, code + ".lproj"));
    std::size_t dash = code.find_first_of("-_");
    if (dash != std::string::npos) folders.push_back(stringByAppendingPathComponent(base, code.substr(0, dash) + ".lproj"));
  }
  folders.push_back(stringByAppendingPathComponent(base, "Base.lproj"));
  folders.push_back(stringByAppendingPathComponent(base, "en.lproj"));
  return folders;
}
}  // namespace

std::shared_ptr<NSBundle> NSBundle::mainBundle() {
  // Made once on first use and kept, so later calls share its caches.
  static auto bundle = std::make_shared<NSBundle>(executableFolder(), true);
  return bundle;
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path) {
  std::string absolute = stringByStandardizingPath(path);
  if (!isFolder(absolute)) return nullptr;
  return std::make_shared<NSBundle>(absolute);
}

std::string NSBundle::description() const { return "NSBundle <" + bundlePath() + ">"; }

std::string NSBundle::bundlePath() const { return path_; }

std::string NSBundle::resourcePath() const {
  if (!isMain_) return path_;
  // An empty variable counts as unset.
  if (const char* configured = std::getenv("QUORLIN_RESOURCES"); configured && *configured)
    return stringByStandardizingPath(configured);
  std::string beside = stringByAppendingPathComponent(path_, "Resources");
  return isFolder(beside) ? beside : path_;
}

std::string NSBundle::pathForResource(std::string_view name, std::string_view type) const {
  return pathForResource(name, type, {});
}

std::string NSBundle::pathForResource(std::string_view name, std::string_view type, std::string_view directory) const {
  // Without a name, a type alone would search for a file such as ".png".
  if (name.empty()) return {};
  std::string file = fileName(name, type);
  for (const auto& folder : searchFolders(resourcePath(), directory)) {
    std::string candidate = stringByAppendingPathComponent(folder, file);
    if (NSFileManager::defaultManager()->fileExistsAtPath(candidate)) return candidate;
  }
  return {};
}

NSURLPtr NSBundle::URLForResource(std::string_view name, std::string_view extension) const {
  std::string path = pathForResource(name, extension);
  return path.empty() ? nullptr : NSURL::fileURLWithPath(path);
}

std::shared_ptr<NSDictionary> NSBundle::infoDictionary() const {
  std::string resources = resourcePath();
  std::lock_guard guard(lock_);
  // The dictionary is built again only when the resource folder has changed, for instance through
  // the environment variable; edits to the file itself go unnoticed.
  if (info_ && infoLoadedFrom_ == resources) return info_;
  auto info = NSMutableDictionary::dictionary();
  if (isMain_) {
    info->setObjectForKey(NSStr("com.quorlin.Quorlin"), "CFBundleIdentifier");
    info->setObjectForKey(NSStr("Quorlin"), "CFBundleName");
    info->setObjectForKey(NSStr("1.0"), "CFBundleShortVersionString");
    info->setObjectForKey(NSStr("1.0"), "CFBundleVersion");
    info->setObjectForKey(NSStr(processName()), "CFBundleExecutable");
  }
  // The first file that loads wins and the two are not merged; its entries replace the defaults
  // set above, while defaults it does not mention stay.
  for (const std::string& folder : {resources, path_}) {
    std::string file = stringByAppendingPathComponent(folder, "Info.plist");
    if (!isFile(file)) continue;
    if (auto loaded = dictionaryWithContentsOfFile(file)) {
      info->addEntriesFromDictionary(*loaded);
      break;
    }
  }
  info_ = info->copy();
  infoLoadedFrom_ = resources;
  return info_;
}

id NSBundle::objectForInfoDictionaryKey(std::string_view key) const { return infoDictionary()->objectForKey(key); }

std::string NSBundle::bundleIdentifier() const {
  auto identifier = as<NSString>(objectForInfoDictionaryKey("CFBundleIdentifier"));
  return identifier ? identifier->str() : std::string();
}

std::string NSBundle::localizedStringForKey(std::string_view key, std::string_view value, std::string_view table) const {
  std::string tableName = table.empty() ? "Localizable" : std::string(table);
  // The resource folder is part of the key, so tables read from one folder do not answer for
  // another.
  std::string cacheKey = resourcePath() + "\n" + tableName;
  std::shared_ptr<NSDictionary> strings;
  {
    std::lock_guard guard(lock_);
    if (tables_) strings = as<NSDictionary>(tables_->objectForKey(cacheKey));
  }
  // Loading happens outside the lock, so two threads may both read the same table; the later one
  // then replaces the entry.
  if (!strings) {
    std::string path = pathForResource(tableName, "strings");
    std::shared_ptr<NSData> data = path.empty() ? nullptr : NSData::dataWithContentsOfFile(path);
    strings = data ? parseStringsFile(data->view()) : nullptr;
    // An absent or unreadable table is cached as an empty one, which spares the search on the next
    // call.
    if (!strings) strings = NSDictionary::dictionary();
    std::lock_guard guard(lock_);
    if (!tables_) tables_ = NSMutableDictionary::dictionary();
    tables_->setObjectForKey(strings, cacheKey);
  }
  if (auto translated = as<NSString>(strings->objectForKey(key))) return translated->str();
  return value.empty() ? std::string(key) : std::string(value);
}

std::string NSLocalizedString(std::string_view key, std::string_view comment) {
  return NSBundle::mainBundle()->localizedStringForKey(key, {}, {});
}
