#pragma once
// The MRAID scripts the ads client reads by default, one per kind of ad:
// the kind's own part followed by the shared core (fixtures/mraid).

#include <optional>
#include <string>

#include "tools/adserver/AdServer.h"

inline constexpr const char* kMRAIDBannerScriptPath = "/mraid/v1/mraid_app_banner.js";
inline constexpr const char* kMRAIDExpandedBannerScriptPath = "/mraid/v1/mraid_app_expanded_banner.js";
inline constexpr const char* kMRAIDInterstitialScriptPath = "/mraid/v1/mraid_app_interstitial.js";

// The script served at the path; nothing for any other path. The
// application's screen size, when known, comes first as `ormaAppScreen`.
std::optional<AdServer::Response> adServerMRAIDScript(const std::string& path, const std::optional<AppScreenSize>& screen);

// The screen size an ad request states ("u_w" and "u_h", in points), when
// both are plain numbers.
std::optional<AppScreenSize> appScreenSizeOfAdRequest(const std::string& target);
