#include "tools/adserver/AdServerMRAID.h"

#include "tools/adserver/AdServerText.h"

std::optional<AdServer::Response> adServerMRAIDScript(const std::string& path) {
  for (const char* scriptPath : {kMRAIDBannerScriptPath, kMRAIDExpandedBannerScriptPath, kMRAIDInterstitialScriptPath}) {
    if (path != scriptPath) continue;
    const std::string name = path.substr(path.rfind('/') + 1);
    return AdServer::Response::text(adServerFixture("mraid/" + name) + adServerFixture("mraid/mraid-core.js"),
                                    "application/javascript");
  }
  return std::nullopt;
}
