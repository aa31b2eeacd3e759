#pragma once
// Named answers, for choosing the ad server's behaviour from a command line:
//   "ok"          the normal answer
//   "status:N"    HTTP status N with a short HTML body
//   "empty"       200 with no body
//   "slow:MS"     the normal answer after MS milliseconds
//   "broken"      the connection closes without an answer
//   "cut"         the normal answer stops half-way and the connection closes
//   "never"       the connection stays open and silent
//   "creative:F"  the HTML ad of fixture F.html (the hostile ones among them)
//   "interstitial-plain", "interstitial-transparent", "interstitial-app-open"
//                 the full-screen creatives (fixtures of the same names)

#include <optional>
#include <string>

#include "tools/adserver/AdServer.h"

// Nothing for a name outside the list.
std::optional<AdServer::Response> adServerScenario(const std::string& name, const AdServer::Response& normal);
// "url", "invalid", "errors" or "silent"; nothing for another name.
std::optional<AdServer::PageAnswer> adServerPageAnswer(const std::string& name);
