/*
 * Tries a plain rename first and falls back to copying when the two paths lie on different file
 * systems. The copy then takes its place by a rename too.
 */
#include "http/FileReplacement.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/foundation/NSStream.h"

namespace {

bool failWithCode(NSErrorPtr* error, int code) {
  if (error) *error = posixError(code);
  return false;
}

}  // namespace

bool replaceFile(const std::string& source, const std::string& destination, NSErrorPtr* error) {
  if (std::rename(source.c_str(), destination.c_str()) == 0) return true;
  // EXDEV is rename's error for crossing file systems; other errors are reported as they are.
  if (errno != EXDEV) return failWithCode(error, errno);
  if (!replaceFileWithCopy(source, destination, error)) return false;
  std::error_code ignored;
  std::filesystem::remove(source, ignored);
  return true;
}

bool replaceFileWithCopy(const std::string& source, const std::string& destination, NSErrorPtr* error) {
  std::filesystem::path target(destination);
  // For "/a/b.txt" this gives "/a/.b.txt.XXXXXX", in the destination's own directory so that the
  // final rename stays on one file system.
  std::string incoming = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  // Creates the file and writes its name into the string, hence overwrite_existing below.
  int fd = ::mkstemp(incoming.data());
  if (fd < 0) return failWithCode(error, errno);
  ::close(fd);
  std::error_code failure;
  if (std::filesystem::copy_file(source, incoming, std::filesystem::copy_options::overwrite_existing, failure)) {
    std::filesystem::rename(incoming, destination, failure);
    if (!failure) return true;
  }
  std::error_code ignored;
  std::filesystem::remove(incoming, ignored);
  return failWithCode(error, failure.value());
}
