#pragma once
// Serves the MRAID script to ad pages that ask for "mraid.js". Slots hold an
// enable count above zero while they load ads; the interception itself comes
// later, so here only the count is kept.
//
// Any thread: the count is guarded by a class-wide lock.

#include <cstdint>
#include <optional>
#include <string>

class ORVMRAIDInterceptor {
 public:
  static void enableCanInitWithRequest();
  static void disableCanInitWithRequest();
  // More disables than enables leave it below zero, which still counts as
  // enabled: only zero switches interception off.
  static std::int64_t canInitWithRequestCounter();
  // Whether creatives may be sent to the MRAID script's redirect; allowed
  // until told otherwise.
  static void allow();
  static void disallow();
  static bool isAllowed();
  // Where the scripts come from, as the server's constants say; nothing
  // (an absent constant) clears a location.
  static void setBannerImplementationPath(const std::optional<std::string>& path);
  static void setInterstitialImplementationPath(const std::optional<std::string>& path);
  static void setExpandedBannerImplementationPath(const std::optional<std::string>& path);
  static std::optional<std::string> bannerImplementationPath();
  static std::optional<std::string> interstitialImplementationPath();
  static std::optional<std::string> expandedBannerImplementationPath();
};
