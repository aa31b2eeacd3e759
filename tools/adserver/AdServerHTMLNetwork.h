#pragma once
// Mediation responses that name the HTML network: each network's snippet
// stands in the response itself, with an optional passback address on this
// server. The networks' impression and no-fill pings come back here with the
// waterfall's exit codes ("aec").

#include <optional>
#include <string>
#include <vector>

#include "tools/adserver/AdServer.h"

inline constexpr const char* kHTMLNetworkAdapterName = "ORVMAdapterHTML";
inline constexpr const char* kHTMLNetworkImpressionPath = "/mediation/imp";
inline constexpr const char* kHTMLNetworkNoFillPath = "/mediation/nofill";
inline constexpr const char* kHTMLNetworkPassbackPath = "/mediation/passback/";

// The snippets.
enum class HTMLSnippet {
  Renders,          // paints the whole banner
  Blank,            // paints nothing
  Passback,         // navigates to its passback address (without the trailing "/", with a query)
  PassbackScheme,   // navigates to a "passback:" address
};

struct HTMLNetwork {
  std::string networkID;
  HTMLSnippet snippet = HTMLSnippet::Renders;
  // The passback address "{{HTTP_ORIGIN}}/mediation/passback/<network id>/".
  bool withPassbackURL = false;
};

// The banner response over the networks, in order; each network may take the
// time-out given before the next one is asked.
AdServer::Response htmlNetworkMediationAd(const std::vector<HTMLNetwork>& networks, int networkTimeoutMillis = 10000);
// The snippet's HTML as the response carries it (before the server's own
// placeholders are filled in).
std::string htmlNetworkSnippet(const HTMLNetwork& network);
// The HTML network's answers on this server: the pings and passbacks; nothing
// for any other path.
std::optional<AdServer::Response> adServerHTMLNetworkAnswer(const AdServer::Request& request);
