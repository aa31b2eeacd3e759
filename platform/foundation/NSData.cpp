/*
 * Moves byte buffers to and from files and gives them text, equality and a hash. The file helpers
 * return 0 or a POSIX error code, which each method turns into an NSError for reading or writing,
 * and only if the caller passed a place for it. On success that place is left untouched, so
 * callers must judge by the return value.
 */
#include "platform/foundation/NSData.h"

#include <cstdio>
#include <functional>

#include "platform/foundation/internal/FileErrors.h"
#include "platform/foundation/internal/WholeFile.h"

std::shared_ptr<NSData> NSData::dataWithContentsOfFile(const std::string& path, NSErrorPtr* error) {
  std::vector<std::uint8_t> bytes;
  if (int failure = readWholeFile(path, &bytes)) {
    if (error) *error = fileErrorWithPOSIXCode(failure, FileAccess::Read, path);
    return nullptr;
  }
  return std::make_shared<NSData>(std::move(bytes));
}

bool NSData::writeToFile(const std::string& path, bool atomically, NSErrorPtr* error) const {
  if (int failure = writeWholeFile(path, view(), atomically)) {
    if (error) *error = fileErrorWithPOSIXCode(failure, FileAccess::Write, path);
    return false;
  }
  return true;
}

bool NSData::writeToReplaceableFile(const std::string& path, NSErrorPtr* error) const {
  if (int failure = writeReplaceableFile(path, view())) {
    if (error) *error = fileErrorWithPOSIXCode(failure, FileAccess::Write, path);
    return false;
  }
  return true;
}

std::string NSData::description() const {
  std::string out = "<";
  char hex[3];
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i && i % 4 == 0) out += ' ';
    // Two hex digits and the closing NUL fill the buffer exactly.
    std::snprintf(hex, sizeof hex, "%02x", bytes_[i]);
    out += hex;
  }
  return out + ">";
}

// Compares contents only, so NSData and NSMutableData with the same bytes are equal; null or
// another type is not. hash() reads the same bytes, which keeps equal objects on equal hashes.
bool NSData::isEqual(const NSObject* other) const {
  auto* data = dynamic_cast<const NSData*>(other);
  return data && data->bytes_ == bytes_;
}

std::size_t NSData::hash() const { return std::hash<std::string_view>()(view()); }
