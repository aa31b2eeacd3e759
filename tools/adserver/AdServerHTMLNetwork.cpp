/*
 * Writes a mediation response as JSON text, one entry per network, and answers the pings and
 * passbacks that its URLs lead to. Snippets and URLs enter the JSON through jsonQuoted, with
 * "{{HTTP_ORIGIN}}" still in place, since it is filled in only when the ad is served. The URLs and
 * the path checks share the header's constants, so a changed path stays matched on both sides.
 */
#include "tools/adserver/AdServerHTMLNetwork.h"

#include "tools/adserver/AdServerText.h"

namespace {

// The result must end in "/": htmlNetworkSnippet cuts off exactly one last character.
std::string passbackURL(const HTMLNetwork& network) {
  return std::string("{{HTTP_ORIGIN}}") + kHTMLNetworkPassbackPath + network.networkID + "/";
}

}  // namespace

std::string htmlNetworkSnippet(const HTMLNetwork& network) {
  switch (network.snippet) {
    case HTMLSnippet::Renders: return adServerFixture("html-network-renders.html");
    case HTMLSnippet::Blank: return adServerFixture("html-network-blank.html");
    case HTMLSnippet::Passback: {
      std::string target = passbackURL(network);
      // For network "7" the address ending in "/mediation/passback/7/" becomes
      // "/mediation/passback/7?from=snippet".
      target = target.substr(0, target.size() - 1) + "?from=snippet";
      return replacingAll(adServerFixture("html-network-passback.html"), "{{PASSBACK_TARGET}}", target);
    }
    case HTMLSnippet::PassbackScheme:
      return replacingAll(adServerFixture("html-network-passback.html"), "{{PASSBACK_TARGET}}",
                          "passback://" + network.networkID);
  }
  // Every enumerator returns above, so only a value outside the enum gets here.
  return {};
}

AdServer::Response htmlNetworkMediationAd(const std::vector<HTMLNetwork>& networks, int networkTimeoutMillis) {
  std::string list;
  for (const auto& network : networks) {
    if (!list.empty()) list += ",";
    std::string data = "\"adxtym_html\":" + jsonQuoted(htmlNetworkSnippet(network));
    if (network.withPassbackURL) data += ",\"adxtym_passback_url\":" + jsonQuoted(passbackURL(network));
    list += "{\"id\":" + jsonQuoted(network.networkID) + ",\"adapters\":[" + jsonQuoted(kHTMLNetworkAdapterName) +
            "],\"data\":{" + data + "}}";
  }
  const std::string settings =
      "{\"ad_network_timeout_millis\":" + std::to_string(networkTimeoutMillis) + ",\"imp_urls\":[" +
      jsonQuoted(std::string("{{HTTP_ORIGIN}}") + kHTMLNetworkImpressionPath +
                 "?ad_network_id=@gw_adnetid@&aec=@gw_aec@") +
      "],\"nofill_urls\":[" + jsonQuoted(std::string("{{HTTP_ORIGIN}}") + kHTMLNetworkNoFillPath + "?aec=@gw_aec@") +
      "]}";
  // The text built above goes in unquoted because it is JSON already; with no networks the list is
  // empty and "ad_networks" is "[]".
  AdServer::Response response = AdServer::Response::text(
      "{\"ad_type\":\"banner\",\"settings\":" + settings + ",\"ad_networks\":[" + list + "]}", "application/json");
  response.headers.emplace_back("X-Orma-Mediation", "1");
  return response;
}

std::optional<AdServer::Response> adServerHTMLNetworkAnswer(const AdServer::Request& request) {
  const std::string& path = request.path;
  // A passback is matched by its prefix, since the network's id follows it; this accepts the
  // address with or without its last "/".
  if (path == kHTMLNetworkImpressionPath || path == kHTMLNetworkNoFillPath ||
      path.rfind(kHTMLNetworkPassbackPath, 0) == 0) {
    return AdServer::noContent();
  }
  return std::nullopt;
}
