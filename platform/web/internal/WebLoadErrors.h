#pragma once
// WebKit's load errors in the URL loading system's domains and codes, so web
// view delegates see the errors they would see for any other URL load.

#include <string>

#include "platform/web/internal/WebViewEngine.h"

typedef struct _GError GError;

inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
inline constexpr const char* kWebKitErrorDomain = "WebKitErrorDomain";

WebLoadFailure loadFailureFromError(const GError* error, const std::string& failingURL);
WebLoadFailure timedOutLoadFailure(const std::string& failingURL);
WebLoadFailure untrustedCertificateLoadFailure(const std::string& failingURL);
// The page's web process ended while it loaded.
WebLoadFailure webProcessEndedLoadFailure(const std::string& failingURL);
// No display could be opened, so no page can load; `reason` says why.
WebLoadFailure noDisplayLoadFailure(const std::string& failingURL, const std::string& reason);
