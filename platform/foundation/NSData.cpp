#include "platform/foundation/NSData.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

std::shared_ptr<NSData> NSData::dataWithContentsOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return nullptr;
  return std::make_shared<NSData>(std::move(bytes));
}

bool NSData::writeToFile(const std::string& path, bool atomically) const {
  std::string target = atomically ? path + ".tmp-write" : path;
  {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    if (!out.good()) return false;
  }
  if (atomically) {
    std::error_code error;
    std::filesystem::rename(target, path, error);
    if (error) {
      std::filesystem::remove(target, error);
      return false;
    }
  }
  return true;
}

std::string NSData::description() const {
  std::string out = "<";
  char hex[3];
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i && i % 4 == 0) out += ' ';
    std::snprintf(hex, sizeof hex, "%02x", bytes_[i]);
    out += hex;
  }
  return out + ">";
}

bool NSData::isEqual(const NSObject* other) const {
  auto* data = dynamic_cast<const NSData*>(other);
  return data && data->bytes_ == bytes_;
}

std::size_t NSData::hash() const { return std::hash<std::string_view>()(view()); }
