#pragma once
// Keys of a credential dictionary: what is applied to a request message
// against a challenge, and what the session stores keep.

inline constexpr const char kCFHTTPAuthenticationUsername[] = "kCFHTTPAuthenticationUsername";
inline constexpr const char kCFHTTPAuthenticationPassword[] = "kCFHTTPAuthenticationPassword";
inline constexpr const char kCFHTTPAuthenticationAccountDomain[] = "kCFHTTPAuthenticationAccountDomain";
