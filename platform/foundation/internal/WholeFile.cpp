/*
 * Reads and writes files through POSIX calls and hands back errno values, keeping the first error
 * met. Atomic and replaceable writes share one path: a new file under a random name in the same
 * folder, then a rename over the target. They differ only in whether the data is flushed first.
 * The cleanup at the end finds leftovers purely by name, so the name maker, the name test and the
 * digit count must change together.
 */
#include "platform/foundation/internal/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/foundation/NSPathUtilities.h"

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;

// Must equal the width in the "%016llx" of temporarySiblingOf; otherwise leftovers are not
// recognised.
constexpr std::size_t kTemporarySuffixDigits = 16;

// For "/a/b.txt" gives a name like "/a/.b.txt.0123456789abcdef". It stays in the same folder
// because rename cannot move a file between file systems. Each thread has its own generator, so no
// lock is needed.
std::string temporarySiblingOf(const std::string& path) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
  const std::string folder = stringByDeletingLastPathComponent(path);
  return (folder.empty() ? "" : folder + "/") + "." + lastPathComponent(path) + suffix;
}

// Whether a name in the path's folder is one `temporarySiblingOf` makes.
bool isTemporarySiblingName(std::string_view name, const std::string& fileName) {
  const std::string prefix = "." + fileName + ".";
  if (!name.starts_with(prefix) || name.size() != prefix.size() + kTemporarySuffixDigits) return false;
  // Capital digits are refused because "%llx" writes small ones.
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(c); });
}

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // write may take fewer bytes than offered, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Writes the bytes into a new file at the path, flushed to disk when asked,
// and closes it: a failure of any step, the close included, is the answer.
int writeNewFile(const std::string& path, std::string_view bytes, bool flushToDisk) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int error = writeAll(fd, bytes);
  // Must come before close, while the descriptor is still valid. Close runs even after a failure,
  // but its error does not replace an earlier one.
  if (!error && flushToDisk && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error && errno != EINTR) error = errno;
  return error;
}
}  // namespace

int readWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info;
  // A directory can be opened for reading, so it is refused explicitly here.
  int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  bytes->clear();
  // The size only saves reallocations. Reading goes on until read returns 0, so a file that grows
  // meanwhile, or reports size 0, is still read to its end.
  if (!error && S_ISREG(info.st_mode)) bytes->reserve(static_cast<std::size_t>(info.st_size));
  while (!error) {
    const std::size_t used = bytes->size();
    bytes->resize(used + kReadChunk);
    const ssize_t got = ::read(fd, bytes->data() + used, kReadChunk);
    // Cuts the buffer back to what arrived. After an interrupted call that is the old size, and
    // the loop tries again.
    bytes->resize(used + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got == 0) break;
    if (got < 0 && errno != EINTR) error = errno;
  }
  ::close(fd);
  if (error) bytes->clear();
  return error;
}

namespace {
int replaceThroughTemporary(const std::string& path, std::string_view bytes, bool flushToDisk) {
  const std::string temporary = temporarySiblingOf(path);
  int error = writeNewFile(temporary, bytes, flushToDisk);
  // rename swaps the file in one step, so a reader opening the path finds either the old content
  // or the new. The temporary must be complete and closed by then.
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error) ::unlink(temporary.c_str());
  return error;
}
}  // namespace

int writeWholeFile(const std::string& path, std::string_view bytes, bool atomically) {
  return atomically ? replaceThroughTemporary(path, bytes, true) : writeNewFile(path, bytes, false);
}

int writeReplaceableFile(const std::string& path, std::string_view bytes) {
  return replaceThroughTemporary(path, bytes, false);
}

void removeStaleTemporarySiblings(const std::string& path, double olderThanSeconds) {
  namespace fs = std::filesystem;
  const std::string folder = stringByDeletingLastPathComponent(path);
  const std::string fileName = lastPathComponent(path);
  // The cutoff: with 3600, a file changed half an hour ago is kept and one changed two hours ago
  // is removed.
  const auto oldest = fs::file_time_type::clock::now() -
                      std::chrono::duration_cast<fs::file_time_type::duration>(
                          std::chrono::duration<double>(olderThanSeconds));
  std::error_code error;
  // A path without a folder means the current directory. The error_code overloads keep a missing
  // or unreadable folder from throwing; the loop then just ends.
  for (fs::directory_iterator entry(folder.empty() ? "." : folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (!isTemporarySiblingName(entry->path().filename().string(), fileName)) continue;
    std::error_code ignored;
    if (entry->is_regular_file(ignored) && entry->last_write_time(ignored) < oldest) fs::remove(entry->path(), ignored);
  }
}
