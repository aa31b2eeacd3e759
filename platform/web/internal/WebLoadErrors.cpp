/*
 * Turns a failed page load into a WebLoadFailure: the failing URL, an error domain, a code and a
 * text. loadFailureFromError does this for a GError, choosing by the error's domain first and its
 * code second, and leaves GIO and transport errors to the two helpers. The remaining functions
 * build fixed failures for cases that come without a GError. No state is kept between calls.
 */
#include "platform/web/internal/WebLoadErrors.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace {

// The URL loading system's codes used below.
constexpr long long kUnknown = -1;
constexpr long long kCancelled = -999;
constexpr long long kTimedOut = -1001;
constexpr long long kUnsupportedURL = -1002;
constexpr long long kCannotFindHost = -1003;
constexpr long long kCannotConnectToHost = -1004;
constexpr long long kNetworkConnectionLost = -1005;
constexpr long long kSecureConnectionFailed = -1200;
constexpr long long kServerCertificateUntrusted = -1202;
constexpr long long kFileDoesNotExist = -1100;
constexpr long long kResourceUnavailable = -1008;

// Expects a code of the G_IO_ERROR domain. One not listed, such as G_IO_ERROR_FAILED, becomes -1.
long long codeForIOError(int code) {
  switch (code) {
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE: return kCannotConnectToHost;
    case G_IO_ERROR_TIMED_OUT: return kTimedOut;
    case G_IO_ERROR_CANCELLED: return kCancelled;
    case G_IO_ERROR_CONNECTION_CLOSED: return kNetworkConnectionLost;
    case G_IO_ERROR_NOT_FOUND: return kFileDoesNotExist;
    default: return kUnknown;
  }
}

// The first match wins, and case matters: "Connection refused" gives -1004, "Connection timed out"
// -1001. Text that matches nothing counts as a failed connection, not as unknown.
long long codeForTransportMessage(const std::string& message) {
  // WebKit reports socket failures as transport errors whose text is the
  // underlying system message.
  if (message.find("refused") != std::string::npos) return kCannotConnectToHost;
  // The stem matches both "resolve" and "resolving".
  if (message.find("resolv") != std::string::npos) return kCannotFindHost;
  if (message.find("timed out") != std::string::npos) return kTimedOut;
  return kCannotConnectToHost;
}

}  // namespace

// The failure starts as unknown (-1) with the error's own text, so an error that no branch below
// recognises still reaches the caller with its message. A null error gives the generic text. The
// error is only read, not freed.
WebLoadFailure loadFailureFromError(const GError* error, const std::string& failingURL) {
  WebLoadFailure failure{failingURL, kURLErrorDomain, kUnknown, error ? error->message : "The load failed."};
  if (!error) return failure;
  // Code numbers are unique only within a domain, so the domain has to be compared before the code
  // means anything.
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    switch (error->code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED: failure.code = kCancelled; break;
      case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL: failure.code = kUnsupportedURL; break;
      case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: failure.code = kFileDoesNotExist; break;
      case WEBKIT_NETWORK_ERROR_TRANSPORT: failure.code = codeForTransportMessage(failure.description); break;
      default: break;
    }
  } else if (error->domain == WEBKIT_POLICY_ERROR) {
    // Same numbering as the platform's WebKit error domain (100 cannot show
    // MIME type, 101 cannot show URL, 102 interrupted, 103 restricted port).
    failure.domain = kWebKitErrorDomain;
    failure.code = error->code;
  } else if (error->domain == G_IO_ERROR) {
    failure.code = codeForIOError(error->code);
  } else if (error->domain == G_RESOLVER_ERROR) {
    failure.code = kCannotFindHost;
  } else if (error->domain == G_TLS_ERROR) {
    // Every TLS error gives -1200; -1202 comes only from untrustedCertificateLoadFailure.
    failure.code = kSecureConnectionFailed;
  }
  return failure;
}

WebLoadFailure timedOutLoadFailure(const std::string& failingURL) {
  return {failingURL, kURLErrorDomain, kTimedOut, "The request timed out."};
}

WebLoadFailure untrustedCertificateLoadFailure(const std::string& failingURL) {
  return {failingURL, kURLErrorDomain, kServerCertificateUntrusted,
          "The certificate for this server is invalid."};
}

// Shares -1005 with a closed connection; only the text tells them apart.
WebLoadFailure webProcessEndedLoadFailure(const std::string& failingURL) {
  return {failingURL, kURLErrorDomain, kNetworkConnectionLost, "The page's web process ended."};
}

// The reason lands mid-sentence and gets a full stop, so pass a clause without one.
WebLoadFailure noDisplayLoadFailure(const std::string& failingURL, const std::string& reason) {
  return {failingURL, kURLErrorDomain, kResourceUnavailable, "Web views need a display, but " + reason + "."};
}
