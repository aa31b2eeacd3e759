#pragma once
// Names of the application's life-cycle notifications that the ads client
// listens for (the platform posts them with these names).

inline constexpr const char kORVApplicationDidFinishLaunchingNotification[] =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char kORVApplicationWillTerminateNotification[] = "UIApplicationWillTerminateNotification";
