/*
 * Assembles an MRAID script from its fixtures and reads the screen size out of an ad request's
 * target. The size read there can be handed to the script function, which writes it in front as a
 * global, so that it is set before the rest of the script runs.
 */
#include "tools/adserver/AdServerMRAID.h"

#include <regex>

#include "tools/adserver/AdServerText.h"

std::optional<AdServer::Response> adServerMRAIDScript(const std::string& path, const std::optional<AppScreenSize>& screen) {
  for (const char* scriptPath : {kMRAIDBannerScriptPath, kMRAIDExpandedBannerScriptPath, kMRAIDInterstitialScriptPath}) {
    if (path != scriptPath) continue;
    // "/mraid/v1/mraid_app_banner.js" gives the fixture name "mraid_app_banner.js".
    const std::string name = path.substr(path.rfind('/') + 1);
    std::string script;
    // Both values go into the script as bare number literals, so they must have passed a check
    // like the one in appScreenSizeOfAdRequest.
    if (screen) script = "window.ormaAppScreen = {width: " + screen->width + ", height: " + screen->height + "};\n";
    script += adServerFixture("mraid/" + name) + adServerFixture("mraid/mraid-core.js");
    return AdServer::Response::text(script, "application/javascript");
  }
  return std::nullopt;
}

std::optional<AppScreenSize> appScreenSizeOfAdRequest(const std::string& target) {
  // Takes "320" and "667.5", but not "-1", "1e3" or an empty value.
  static const std::regex number("[0-9]{1,5}(\\.[0-9]{1,3})?");
  auto value = [&](const std::string& name) -> std::string {
    const std::string key = name + "=";
    for (std::size_t at = target.find(key); at != std::string::npos; at = target.find(key, at + 1)) {
      // The key counts only at the start of a parameter: "xu_w=5" is passed over.
      if (at == 0 || (target[at - 1] != '?' && target[at - 1] != '&')) continue;
      const std::size_t start = at + key.size();
      // For the last parameter find gives npos, and substr then stops at the end of the text.
      const std::string found = target.substr(start, target.find('&', start) - start);
      return std::regex_match(found, number) ? found : std::string();
    }
    return {};
  };
  AppScreenSize size{value("u_w"), value("u_h")};
  if (size.width.empty() || size.height.empty()) return std::nullopt;
  return size;
}
