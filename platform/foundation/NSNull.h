/*
 * Provides one shared object for null, created on first use and compared by type.
 */
#pragma once
#include "platform/foundation/NSObject.h"

// The null singleton that stands for "no value" inside collections.
class NSNull : public NSObject {
 public:
  static std::shared_ptr<NSNull> null() {
    // The private constructor is out of reach for make_shared, hence the direct new.
    static std::shared_ptr<NSNull> instance(new NSNull());
    return instance;
  }
  NS_DECLARE_CLASS(NSNull)
  std::string description() const override { return "<null>"; }
  bool isEqual(const NSObject* other) const override { return dynamic_cast<const NSNull*>(other) != nullptr; }
  // A constant keeps the hash consistent with isEqual.
  std::size_t hash() const override { return 0x6e756c6c; }

 private:
  NSNull() = default;
};
