#pragma once
// The cellular radio. This machine has none: the radio access technology is
// nothing unless $QUORLIN_RADIO_TECHNOLOGY holds a technology name such as
// "CTRadioAccessTechnologyLTE".

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"

class CTTelephonyNetworkInfo : public NSObject {
 public:
  NS_DECLARE_CLASS(CTTelephonyNetworkInfo)
  std::optional<std::string> currentRadioAccessTechnology() const;
};
