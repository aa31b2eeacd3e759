#pragma once
// Native ads on the loopback ad server: creatives that send the native ad's
// configuration as the app event "native_ad_content", the configurations of
// a content ad and an app-install ad whose images this server holds, the
// click-handling script (on the ad script host's path, served by both
// servers), and the paths its clicks and the ads' impressions report to.

#include <optional>
#include <string>

#include "tools/adserver/AdServer.h"

inline constexpr const char* kNativeClickScriptPath = "/mads/static/mad/sdk/native/native_ads.js";
// The click script reports each click's argument here, as the query's
// "argument" (JSON text).
inline constexpr const char* kNativeClickReportPath = "/native/click";
inline constexpr const char* kNativeImpressionPath = "/native/imp";
inline constexpr const char* kNativeThirdPartyClickPath = "/native/third-party-click";
// PNG pictures of three sizes: 32 x 18, 16 x 16 and 12 x 12.
inline constexpr const char* kNativeImagePath = "/native/image.png";
inline constexpr const char* kNativeIconPath = "/native/icon.png";
inline constexpr const char* kNativeLogoPath = "/native/logo.png";
// Served as a PNG, but text that no picture decoder takes.
inline constexpr const char* kNativeUndecodableImagePath = "/native/undecodable.png";
// Answered with 404.
inline constexpr const char* kNativeMissingImagePath = "/native/missing.png";

// The creative that sends the app event of that name with the info text;
// with no name it sends nothing.
AdServer::Response nativeAdCreative(const std::optional<std::string>& eventName, const std::optional<std::string>& info);
// The creative that sends "native_ad_content" with the configuration.
AdServer::Response nativeAdCreative(const std::string& configurationJSON);

// {"ads": [the ad]}, as the app event's info carries it.
std::string nativeAdConfigurationJSON(const std::string& adJSON);
// One content ad (template 1) with all its fields; its image and logo are at
// the given paths of this server.
std::string nativeContentAdJSON(const std::string& imagePath = kNativeImagePath,
                                const std::string& logoPath = kNativeLogoPath);
// One app-install ad (template 2) with all its fields; its image and icon are
// at the given paths of this server.
std::string nativeAppInstallAdJSON(const std::string& imagePath = kNativeImagePath,
                                   const std::string& iconPath = kNativeIconPath);

// The answer for one of the paths above; nothing for any other path.
std::optional<AdServer::Response> adServerNativeAnswer(const std::string& path);
