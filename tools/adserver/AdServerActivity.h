#pragma once
// The hidden controller page of the activity reports. Its reporting function
// sends each call on to the report path as a GET whose query carries "seq"
// (the call's place in order, from 0) and the JSON texts of "metadata" and
// "request".

#include <optional>
#include <string>

#include "tools/adserver/AdServer.h"

inline constexpr const char* kOPMControllerPagePath = "/mads/static/sdk/native/controller.html";
inline constexpr const char* kOPMActivityReportPath = "/opm/activity/report";

// The page and the report path's answer; nothing for any other path.
std::optional<AdServer::Response> adServerActivityAnswer(const AdServer::Request& request);
