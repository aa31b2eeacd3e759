/*
 * Fills a ping template by running one replacement pass per macro over a private copy, then parses
 * whatever text is left as a URL. The caller's template is never changed.
 */
#include "ads/mediation/ORVMUtilities.h"

#include <utility>

#include "ads/foundation/ORVStringAdditions.h"
#include "ads/web/ORVSDKVersion.h"

NSURLPtr ORVMUtilities::mediationURLFrom(const std::string& urlTemplate,
                                         const std::optional<std::string>& adLocationID, bool adNetworkRefresh,
                                         const std::optional<std::string>& allocationID,
                                         const std::optional<std::string>& adNetworkID,
                                         const std::optional<std::string>& qData,
                                         const std::optional<std::string>& sessionID,
                                         const std::optional<std::string>& sequenceNumber,
                                         const std::optional<std::string>& exitCodes,
                                         const std::optional<std::string>& durations) {
  const std::pair<const char*, std::optional<std::string>> macros[] = {
      {"gw_adlocid", adLocationID},
      {"gw_qdata", qData},
      {"gw_sdkver", ORVSDKVersionString()},
      {"gw_sessid", sessionID},
      {"gw_seqnum", sequenceNumber},
      {"gw_devid", std::string()},
      {"gw_adnetrefresh", std::string(adNetworkRefresh ? "1" : "0")},
      {"gw_adnetid", adNetworkID},
      {"gw_allocid", allocationID},
      {"gw_aec", exitCodes},
      {"gw_adt", durations},
  };
  std::string text = urlTemplate;
  // Passes run in table order, each on the text the one before left. With refresh true and no
  // network ID, "r=@gw_adnetrefresh@&n=@gw_adnetid@" becomes "r=1&n=@gw_adnetid@". A value that is
  // present but empty still replaces its macro; only an absent one skips its pass.
  for (const auto& [keyword, value] : macros) {
    if (value) orv_replaceAtQuotedKeywordPattern(text, keyword, *value);
  }
  if (text.empty()) return nullptr;
  return NSURL::URLWithString(text);
}
