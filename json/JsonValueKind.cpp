/*
 * Tells the writer how to treat a value. kindOf looks through the few classes it has remembered
 * and runs the dynamic casts of classify only for a class not among them.
 */
#include "json/JsonValueKind.h"

#include "json/VJJsonProtocols.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

JsonValueKind JsonValueKinds::kindOf(const NSObject* value) {
  if (!value) return JsonValueKind::Unsupported;
  const std::type_info* type = &typeid(*value);
  // Slots not yet filled hold a null type, which matches no class.
  for (const Remembered& entry : remembered_) {
    if (entry.type == type) return entry.kind;
  }
  JsonValueKind kind = classify(value);
  remembered_[nextSlot_] = {type, kind};
  // Round robin: after the eighth new class the index returns to 0, and the next one replaces the
  // oldest.
  nextSlot_ = (nextSlot_ + 1) % kRemembered;
  return kind;
}

// In the order the writer tests them: a class that is both a dictionary and
// a proxy is written as a dictionary.
JsonValueKind JsonValueKinds::classify(const NSObject* value) {
  if (isKindOf<NSDictionary>(value)) return JsonValueKind::Dictionary;
  if (isKindOf<NSArray>(value)) return JsonValueKind::Array;
  if (isKindOf<NSString>(value)) return JsonValueKind::String;
  // Has to come before NSNumber, which a decimal number also is.
  if (isKindOf<NSDecimalNumber>(value)) return JsonValueKind::Decimal;
  if (isKindOf<NSNumber>(value)) return JsonValueKind::Number;
  if (isKindOf<NSNull>(value)) return JsonValueKind::Null;
  if (dynamic_cast<const VJJsonProxying*>(value)) return JsonValueKind::Proxy;
  return JsonValueKind::Unsupported;
}
