#pragma once
// Keys and values of a proxy description: a dictionary naming how a URL is
// to be reached (directly, through a proxy, or through whatever a proxy
// auto-configuration script picks).

inline constexpr const char kCFProxyTypeKey[] = "kCFProxyTypeKey";
inline constexpr const char kCFProxyHostNameKey[] = "kCFProxyHostNameKey";
inline constexpr const char kCFProxyPortNumberKey[] = "kCFProxyPortNumberKey";
inline constexpr const char kCFProxyAutoConfigurationURLKey[] = "kCFProxyAutoConfigurationURLKey";

inline constexpr const char kCFProxyTypeNone[] = "kCFProxyTypeNone";
inline constexpr const char kCFProxyTypeHTTP[] = "kCFProxyTypeHTTP";
inline constexpr const char kCFProxyTypeHTTPS[] = "kCFProxyTypeHTTPS";
inline constexpr const char kCFProxyTypeSOCKS[] = "kCFProxyTypeSOCKS";
inline constexpr const char kCFProxyTypeAutoConfigurationURL[] = "kCFProxyTypeAutoConfigurationURL";
