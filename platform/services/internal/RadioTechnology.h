#pragma once
// The radio access technology CTTelephonyNetworkInfo reports: the one that
// $QUORLIN_RADIO_TECHNOLOGY names, else nothing, as this machine has no
// cellular radio. Once set, the set value (nothing included) replaces the
// environment's choice. Any thread.

#include <optional>
#include <string>

class RadioTechnology {
 public:
  static std::optional<std::string> current();
  static void set(std::optional<std::string> technology);
};
