/*
 * Takes paths apart and joins them as text, and finds the folders where the application keeps its
 * data. The text functions share two helpers for surplus slashes and one that locates an
 * extension, and they do not touch the disk unless a leading tilde has to be expanded. The folder
 * functions go through NSHomeDirectory, which picks the home from the environment or the user
 * database, creates its standard folders and ends the process if no home can be found.
 */
#include "platform/foundation/NSPathUtilities.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/foundation/NSArray.h"

namespace {
// Without trailing slashes, but "/" stays "/".
std::string_view trimTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

std::string collapseSlashes(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    // Skips a slash that follows one already written, so "a//b/" becomes "a/b/" here and "a/b"
    // after the trim.
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return std::string(trimTrailingSlashes(out));
}

// The offset of the extension's dot in the last component, or npos.
std::size_t extensionDot(std::string_view path) {
  path = trimTrailingSlashes(path);
  std::size_t slash = path.rfind('/');
  std::size_t componentStart = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  // A dot that begins the last component marks a hidden file, not an extension, so ".profile" has
  // none. A dot in an earlier component falls under the same test: in "dir.d/file" it is at 3 and
  // the component starts at 6.
  if (dot == std::string_view::npos || dot <= componentStart) return std::string_view::npos;
  return dot;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset, so callers test for empty alone.
  return value && *value ? value : "";
}

// HOME, else the user's entry in the user database. Never a shared folder
// such as /tmp: whoever made the data folder there first would own it.
std::optional<std::string> userHome() {
  std::string home = environment("HOME");
  if (!home.empty()) return home;
  passwd entry;
  passwd* found = nullptr;
  // getpwuid_r puts the entry's strings in this buffer and reports ERANGE if they do not fit,
  // hence the doubling. The folder name is copied into a string before the buffer goes away.
  std::vector<char> buffer(16384);
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) buffer.resize(buffer.size() * 2);
  if (found && found->pw_dir && *found->pw_dir) return std::string(found->pw_dir);
  return std::nullopt;
}

// Each folder of the path that is missing is made readable by the user
// alone; folders that exist keep their modes.
void makePrivateFolders(const std::string& path) {
  std::size_t slash = 0;
  while (slash != std::string::npos) {
    // Searching from the character after the last slash skips the leading one. For "/a/b" the
    // folders tried are "/a" and then, with no slash left, the whole path. An error other than
    // "already exists" ends the walk, since deeper folders could not be made either.
    slash = path.find('/', slash + 1);
    std::string folder = path.substr(0, slash);
    if (!folder.empty() && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

void ensureApplicationFolders(const std::string& home) {
  static std::mutex lock;
  static std::set<std::string> prepared;
  std::lock_guard guard(lock);
  // Remembers homes already prepared to avoid repeating the work, but looks for the caches folder
  // each time, so the set is made again if that folder has been deleted while the program runs.
  if (prepared.count(home) && std::filesystem::is_directory(home + "/Library/Caches")) return;
  for (const char* folder : {"Documents", "Library/Caches", "Library/Preferences", "tmp"})
    makePrivateFolders(home + "/" + folder);
  prepared.insert(home);
}

const char* userFolderOf(NSSearchPathDirectory directory) {
  switch (directory) {
    case NSDocumentDirectory:
      return "Documents";
    case NSLibraryDirectory:
      return "Library";
    case NSCachesDirectory:
      return "Library/Caches";
    case NSApplicationSupportDirectory:
      return "Library/Application Support";
    // Callers take null to mean that the directory has no folder here.
    default:
      return nullptr;
  }
}
}  // namespace

std::string stringByAppendingPathComponent(std::string_view path, std::string_view component) {
  std::string joined(path);
  // An extra slash does no harm because the result is collapsed: "/" and "a" join as "//a" and
  // come out as "/a". With an empty part no slash is added, so a relative component stays
  // relative.
  if (!joined.empty() && !component.empty()) joined += '/';
  joined += component;
  return collapseSlashes(joined);
}

std::string lastPathComponent(std::string_view path) {
  path = trimTrailingSlashes(path);
  // The root has to be answered first; the text after its only slash would be empty. Otherwise
  // "/a/b/" gives "b".
  if (path == "/") return "/";
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string pathExtension(std::string_view path) {
  std::string_view trimmed = trimTrailingSlashes(path);
  std::size_t dot = extensionDot(trimmed);
  return dot == std::string_view::npos ? std::string() : std::string(trimmed.substr(dot + 1));
}

std::string stringByDeletingLastPathComponent(std::string_view path) {
  std::string clean = collapseSlashes(path);
  if (clean == "/") return "/";
  std::size_t slash = clean.rfind('/');
  if (slash == std::string::npos) return "";
  // The slash at offset 0 is the root itself and must stay: "/a" gives "/", whereas a lone "a"
  // gives an empty string.
  if (slash == 0) return "/";
  return clean.substr(0, slash);
}

std::string stringByDeletingPathExtension(std::string_view path) {
  std::string_view trimmed = trimTrailingSlashes(path);
  std::size_t dot = extensionDot(trimmed);
  return std::string(dot == std::string_view::npos ? trimmed : trimmed.substr(0, dot));
}

std::string stringByAppendingPathExtension(std::string_view path, std::string_view extension) {
  std::string base(trimTrailingSlashes(path));
  // An extension that is empty or contains a slash, or a path with no name to extend, gives back
  // the path with just its trailing slashes removed.
  if (extension.empty() || extension.find('/') != std::string_view::npos || base.empty() || base == "/") return base;
  return base + "." + std::string(extension);
}

std::vector<std::string> pathComponents(std::string_view path) {
  std::vector<std::string> parts;
  if (path.empty()) return parts;
  if (path.front() == '/') parts.emplace_back("/");
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  // A trailing slash is reported as a last "/" component, so "/a//b/" gives "/", "a", "b", "/".
  // The size check keeps a lone "/" from being listed twice.
  if (path.size() > 1 && path.back() == '/') parts.emplace_back("/");
  return parts;
}

std::string pathWithComponents(const std::vector<std::string>& components) {
  std::string path;
  // Starting from the first part instead of joining it to an empty path keeps a leading "/" as the
  // root. A final "/" from pathComponents is lost in the joining, so "/a/b/" comes back as "/a/b".
  for (const auto& part : components) path = path.empty() ? part : stringByAppendingPathComponent(path, part);
  return collapseSlashes(path);
}

// A tilde counts as absolute without being expanded, even in the "~name" form that
// stringByExpandingTildeInPath leaves alone.
bool isAbsolutePath(std::string_view path) { return !path.empty() && (path.front() == '/' || path.front() == '~'); }

std::string stringByExpandingTildeInPath(std::string_view path) {
  if (path.empty() || path.front() != '~') return std::string(path);
  // The tilde stands for the application's home, not the user's login folder. This branch calls
  // NSHomeDirectory and so can create folders or abort.
  if (path.size() == 1 || path[1] == '/') return collapseSlashes(NSHomeDirectory() + std::string(path.substr(1)));
  return std::string(path);
}

// Works on the text alone and does not resolve symbolic links. "/a/./b/../c" becomes "/a/c".
std::string stringByStandardizingPath(std::string_view path) {
  std::string expanded = stringByExpandingTildeInPath(path);
  bool absolute = !expanded.empty() && expanded.front() == '/';
  std::vector<std::string> kept;
  std::size_t start = 0;
  while (start <= expanded.size()) {
    std::size_t slash = expanded.find('/', start);
    if (slash == std::string::npos) slash = expanded.size();
    std::string part = expanded.substr(start, slash - start);
    // Moved on before the tests below, whose continue statements would otherwise repeat the same
    // part forever.
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    // In an absolute path ".." removes the part before it and stops at the root, so "/../b" gives
    // "/b". In a relative path it is kept, since what it refers to depends on the starting folder.
    if (part == ".." && absolute) {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  return out;
}

std::optional<std::string> applicationHomeIfKnown() {
  // The first variable names the home itself; the data folder from the second, or ".local/share"
  // under the user's home, is only a parent to which the application's own folder is added. The
  // result is empty when all of these sources fail.
  std::string home = environment("QUORLIN_HOME");
  if (home.empty()) {
    std::string data = environment("XDG_DATA_HOME");
    if (data.empty()) {
      auto user = userHome();
      if (!user) return std::nullopt;
      data = *user + "/.local/share";
    }
    home = data + "/Quorlin";
  }
  return collapseSlashes(home);
}

std::string applicationHomeMissingMessage() {
  return "No home folder for the application's data: HOME is not set and the user database has no entry for user " +
         std::to_string(getuid()) + ". Set HOME (or QUORLIN_HOME) to a folder of your own.";
}

std::string NSHomeDirectory() {
  auto home = applicationHomeIfKnown();
  // Callers get a plain string with no way to report failure, so the process stops here. Code that
  // wants to handle a missing home can ask applicationHomeIfKnown first.
  if (!home) {
    std::fprintf(stderr, "%s\n", applicationHomeMissingMessage().c_str());
    std::abort();
  }
  ensureApplicationFolders(*home);
  return *home;
}

// Ends in a slash, unlike the other folders, so a file name can be appended directly.
std::string NSTemporaryDirectory() { return NSHomeDirectory() + "/tmp/"; }

std::shared_ptr<NSArray> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, unsigned domainMask,
                                                             bool expandTilde) {
  auto paths = NSMutableArray::array();
  const char* folder = userFolderOf(directory);
  // An unsupported directory, or a mask without the user domain, gives an empty array. Without
  // expansion the result keeps its "~/" and no folder is created.
  if (folder && (domainMask & NSUserDomainMask)) {
    std::string path = std::string("~/") + folder;
    paths->addObject(NSStr(expandTilde ? stringByExpandingTildeInPath(path) : path));
  }
  return paths->copy();
}

std::string userDirectoryPath(NSSearchPathDirectory directory) {
  const char* folder = userFolderOf(directory);
  // An unsupported directory gives an empty string, and the home is then not looked up.
  return folder ? NSHomeDirectory() + "/" + folder : std::string();
}
