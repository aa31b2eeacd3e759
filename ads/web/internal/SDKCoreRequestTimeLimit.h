#pragma once
// How long an ad URL request may wait for its answer from the SDK-core page
// before the controller answers it failedJavaScriptFile. The same for every
// controller of the process; only tests change it.

inline constexpr double kSDKCoreDefaultRequestTimeLimitSeconds = 15;

double SDKCoreRequestTimeLimitSeconds();
void setSDKCoreRequestTimeLimitSeconds(double seconds);
