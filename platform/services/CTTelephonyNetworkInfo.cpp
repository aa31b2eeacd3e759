/*
 * Hands the question to RadioTechnology at each call and keeps nothing.
 */
#include "platform/services/CTTelephonyNetworkInfo.h"

#include "platform/services/internal/RadioTechnology.h"

std::optional<std::string> CTTelephonyNetworkInfo::currentRadioAccessTechnology() const {
  return RadioTechnology::current();
}
