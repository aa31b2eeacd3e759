#pragma once
// Mediation ping URLs: templates whose "@gw_...@" macros are filled in.

#include <optional>
#include <string>

#include "platform/foundation/NSURL.h"

class ORVMUtilities {
 public:
  // Replaces the macros with the values, literally; an absent value leaves
  // its macro in place. Nothing for an empty result or text that is no URL.
  static NSURLPtr mediationURLFrom(const std::string& urlTemplate, const std::optional<std::string>& adLocationID,
                                   bool adNetworkRefresh, const std::optional<std::string>& allocationID,
                                   const std::optional<std::string>& adNetworkID,
                                   const std::optional<std::string>& qData,
                                   const std::optional<std::string>& sessionID,
                                   const std::optional<std::string>& sequenceNumber,
                                   const std::optional<std::string>& exitCodes,
                                   const std::optional<std::string>& durations);
};
