/*
 * Passes the technology, or none, straight to the platform's RadioTechnology setting.
 */
#include "tests/support/services/CellularRadio.h"

#include "platform/services/internal/RadioTechnology.h"

void setConfiguredRadioAccessTechnology(std::optional<std::string> technology) {
  RadioTechnology::set(std::move(technology));
}
