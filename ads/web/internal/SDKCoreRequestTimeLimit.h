#pragma once
// How long an ad URL request may wait for its answer from the SDK-core page,
// once the page can answer it, before the controller answers it
// failedJavaScriptFile; and how long the page's own load may take, the
// start of its web process included, before it fails (its request's
// time-out). The same for every controller and page of the process; only
// tests change them.

inline constexpr double kSDKCoreDefaultRequestTimeLimitSeconds = 15;
inline constexpr double kSDKCoreDefaultPageLoadTimeLimitSeconds = 60;

double SDKCoreRequestTimeLimitSeconds();
void setSDKCoreRequestTimeLimitSeconds(double seconds);
double SDKCorePageLoadTimeLimitSeconds();
void setSDKCorePageLoadTimeLimitSeconds(double seconds);
