#pragma once
// The MRAID scripts the ads client reads by default, one per kind of ad:
// the kind's own part followed by the shared core (fixtures/mraid).

#include <optional>
#include <string>

#include "tools/adserver/AdServer.h"

inline constexpr const char* kMRAIDBannerScriptPath = "/mraid/v1/mraid_app_banner.js";
inline constexpr const char* kMRAIDExpandedBannerScriptPath = "/mraid/v1/mraid_app_expanded_banner.js";
inline constexpr const char* kMRAIDInterstitialScriptPath = "/mraid/v1/mraid_app_interstitial.js";

// The script served at the path; nothing for any other path.
std::optional<AdServer::Response> adServerMRAIDScript(const std::string& path);
