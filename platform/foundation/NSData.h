#pragma once
// Byte buffers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"

enum NSDataBase64EncodingOptions : unsigned {
  NSDataBase64Encoding64CharacterLineLength = 1,
  NSDataBase64Encoding76CharacterLineLength = 2,
  NSDataBase64EncodingEndLineWithCarriageReturn = 16,
  NSDataBase64EncodingEndLineWithLineFeed = 32,
};

enum NSDataBase64DecodingOptions : unsigned {
  NSDataBase64DecodingIgnoreUnknownCharacters = 1,
};

class NSData : public NSObject {
 public:
  NSData() = default;
  explicit NSData(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  NSData(const void* bytes, std::size_t length)
      : bytes_(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + length) {}
  static std::shared_ptr<NSData> dataWithString(std::string_view text) {
    return std::make_shared<NSData>(text.data(), text.size());
  }
  // Nothing when the file cannot be read (missing, unreadable, a folder);
  // the error says why.
  static std::shared_ptr<NSData> dataWithContentsOfFile(const std::string& path, NSErrorPtr* error = nullptr);
  // True once the bytes are in the file, checked through its close. An
  // atomic write goes to a temporary file beside it, flushed to disk before
  // it takes the file's place: a failed one leaves the old file as it was
  // and no temporary file behind. The error says why a write failed.
  bool writeToFile(const std::string& path, bool atomically, NSErrorPtr* error = nullptr) const;
  // A copy kept for speed, which can always be made again (a cache's file):
  // written whole to a temporary file that then takes the file's place, so
  // a reader never sees part of it, but not flushed to disk, so a system
  // crash may lose it.
  bool writeToReplaceableFile(const std::string& path, NSErrorPtr* error = nullptr) const;
  // Standard Base64 with "=" padding. Decoding is strict unless told to
  // ignore unknown characters: anything outside the alphabet, a length that
  // is not a multiple of four or misplaced padding gives nothing.
  static std::shared_ptr<NSData> dataWithBase64EncodedString(std::string_view text, unsigned options = 0);
  std::string base64EncodedString(unsigned options = 0) const;

  NS_DECLARE_CLASS(NSData)
  // "<0a1b2c3d 4e5f...>", as the platform shows data.
  std::string description() const override;
  bool isEqual(const NSObject* other) const override;
  std::size_t hash() const override;

  const std::uint8_t* bytes() const { return bytes_.data(); }
  std::size_t length() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& vector() const { return bytes_; }
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }
  std::string toString() const { return std::string(view()); }

 protected:
  std::vector<std::uint8_t> bytes_;
};

class NSMutableData : public NSData {
 public:
  using NSData::NSData;
  NS_DECLARE_CLASS(NSMutableData)
  void appendBytes(const void* bytes, std::size_t length) {
    auto* p = static_cast<const std::uint8_t*>(bytes);
    bytes_.insert(bytes_.end(), p, p + length);
  }
  void appendData(const NSData& other) { appendBytes(other.bytes(), other.length()); }
  void setLength(std::size_t length) { bytes_.resize(length); }
  std::uint8_t* mutableBytes() { return bytes_.data(); }
  std::vector<std::uint8_t>& mutableVector() { return bytes_; }
};
