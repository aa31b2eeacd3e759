#pragma once
// The cellular radio. This machine has none: the radio access technology is
// nothing unless one is configured (by a test, or by $QUORLIN_RADIO_TECHNOLOGY
// holding a technology name such as "CTRadioAccessTechnologyLTE").

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"

class CTTelephonyNetworkInfo : public NSObject {
 public:
  NS_DECLARE_CLASS(CTTelephonyNetworkInfo)
  std::optional<std::string> currentRadioAccessTechnology() const;
  // Process-wide; replaces the environment's choice from then on.
  static void setConfiguredRadioAccessTechnology(std::optional<std::string> technology);
};
