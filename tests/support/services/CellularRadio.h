#pragma once
// Gives the machine a cellular radio of the named access technology
// ("CTRadioAccessTechnologyLTE"), or none, in place of what
// $QUORLIN_RADIO_TECHNOLOGY says. Process-wide; a test that sets one puts
// none back when it ends.

#include <optional>
#include <string>

void setConfiguredRadioAccessTechnology(std::optional<std::string> technology);
