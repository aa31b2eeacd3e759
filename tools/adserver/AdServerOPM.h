#pragma once
// The ad server's OPM answers: ads whose creatives send app events, ads of
// a size the server chose among those the request offered, ads with manual
// impression URLs, and raw HTML ads the application is allowed to render
// itself. Every one carries impression, click and manual impression URLs on
// the server, so the pings of each road can be told apart.

#include <optional>
#include <string>

#include "tools/adserver/AdServer.h"

inline constexpr const char* kManualImpressionPath = "/pagead/manual";

struct AdServerAppEvent {
  std::string name;
  std::optional<std::string> info;
};

// A banner ad that sends its app events, in order, once its page has loaded.
AdServer::Response opmAppEventAd(const std::vector<AdServerAppEvent>& events);
// The same as a full-screen creative.
AdServer::Response opmAppEventInterstitial(const std::vector<AdServerAppEvent>& events);
// A banner ad that asks to be shown at the size ("300x250").
AdServer::Response opmSizedAd(const std::string& size);
// An ad the client may hand to the application to render; its HTML is the
// fixture's text.
AdServer::Response opmRawHTMLAd();
// The text a raw HTML ad carries.
std::string opmRawHTML();

// The value of a request's query parameter, percent-decoded ("+" stays);
// nothing when the request has no such parameter.
std::optional<std::string> adServerQueryValue(const AdServer::Request& request, const std::string& key);
