#pragma once
// Random (version 4) universally unique identifiers.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSObject.h"

class NSUUID : public NSObject {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  // A new random identifier.
  NSUUID();
  explicit NSUUID(const Bytes& bytes) : bytes_(bytes) {}
  static std::shared_ptr<NSUUID> UUID() { return std::make_shared<NSUUID>(); }
  // Nothing unless the text is 32 hexadecimal digits in the 8-4-4-4-12 form.
  static std::shared_ptr<NSUUID> UUIDWithString(std::string_view text);

  NS_DECLARE_CLASS_NAMED("__NSConcreteUUID")
  std::string description() const override { return UUIDString(); }
  bool isEqual(const NSObject* other) const override;
  std::size_t hash() const override;

  // Upper-case hexadecimal with dashes: "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
  std::string UUIDString() const;
  const Bytes& getUUIDBytes() const { return bytes_; }

 private:
  Bytes bytes_{};
};
