#pragma once
// Path text operations as the platform's strings offer them, and the
// application's home with its standard folders.
//
// The application home is $QUORLIN_HOME, else $XDG_DATA_HOME/Quorlin, else
// ~/.local/share/Quorlin, where "~" is $HOME or else the user's entry in the
// user database. It holds "Documents", "Library", "Library/Caches",
// "Library/Preferences" and "tmp", created on first use; every folder made
// for it is the user's alone (0700).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NSArray;

std::string stringByAppendingPathComponent(std::string_view path, std::string_view component);
// "/tmp/a.txt" -> "a.txt"; "/tmp/" -> "tmp"; "/" -> "/".
std::string lastPathComponent(std::string_view path);
// The text after the last dot of the last component; empty when there is none
// or when the only dot starts the component (".profile").
std::string pathExtension(std::string_view path);
// "/tmp/a.txt" -> "/tmp"; "/tmp" -> "/"; "a.txt" -> "".
std::string stringByDeletingLastPathComponent(std::string_view path);
// "/tmp/a.txt" -> "/tmp/a"; "/tmp/" -> "/tmp".
std::string stringByDeletingPathExtension(std::string_view path);
// "/tmp/a" + "txt" -> "/tmp/a.txt". An empty extension, or one holding "/",
// cannot be appended: the path comes back without a trailing slash.
std::string stringByAppendingPathExtension(std::string_view path, std::string_view extension);
// "/a/b" -> ["/", "a", "b"]; "a/b/" -> ["a", "b", "/"].
std::vector<std::string> pathComponents(std::string_view path);
std::string pathWithComponents(const std::vector<std::string>& components);
bool isAbsolutePath(std::string_view path);
// A leading "~" (alone or before "/") becomes the application home.
std::string stringByExpandingTildeInPath(std::string_view path);
// Expands the tilde, drops "." components and empty ones, resolves ".." in
// absolute paths and removes a trailing slash.
std::string stringByStandardizingPath(std::string_view path);

// Nothing when the home cannot be found (none of the three is known): an
// application then refuses to start, with the message below.
std::optional<std::string> applicationHomeIfKnown();
std::string applicationHomeMissingMessage();
// The home, its folders made. Without one the process ends with the
// message: there is no folder its data could safely go to.
std::string NSHomeDirectory();
// The application's temporary folder, with a trailing slash.
std::string NSTemporaryDirectory();

enum NSSearchPathDirectory : unsigned {
  NSApplicationDirectory = 1,
  NSLibraryDirectory = 5,
  NSUserDirectory = 7,
  NSDocumentationDirectory = 8,
  NSDocumentDirectory = 9,
  NSCachesDirectory = 13,
  NSApplicationSupportDirectory = 14,
};

enum NSSearchPathDomainMask : unsigned {
  NSUserDomainMask = 1,
  NSLocalDomainMask = 2,
  NSNetworkDomainMask = 4,
  NSSystemDomainMask = 8,
  NSAllDomainsMask = 0x0ffff,
};

// An array of path strings: in the user domain the folder under the
// application home ("~/Documents" when not expanding the tilde); empty for
// other domains and for directories the application does not have.
std::shared_ptr<NSArray> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, unsigned domainMask,
                                                             bool expandTilde);
// The first path of the user domain, expanded; the common way of asking.
std::string userDirectoryPath(NSSearchPathDirectory directory);
