#pragma once
// The hosts the ads client talks to.

inline constexpr const char kORVAdServerHost[] = "mads.orvane.com";
inline constexpr const char kORVOPMAdServerHost[] = "pubads.orvane.com";
inline constexpr const char kORVBadAdReportHost[] = "adreport.orvane.com";
// Watched for reachability: any stable public web host of the vendor.
inline constexpr const char kORVReachabilityHost[] = "www.orvane.com";
inline constexpr const char kORVSDKCorePagePath[] = "/mads/static/sdk/native/sdk-core-v40.html";
