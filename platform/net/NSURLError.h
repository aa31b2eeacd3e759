#pragma once
// Error domains and codes of URL loading and of HTTP read streams.

inline constexpr const char NSURLErrorDomain[] = "NSURLErrorDomain";
// Errors of HTTP read streams that are not POSIX or TLS errors; the codes
// are the URL loading codes below.
inline constexpr const char kCFErrorDomainCFNetwork[] = "kCFErrorDomainCFNetwork";
// TLS failures of HTTP read streams, codes from -9800 to -9818 (see
// HTTPReadStream.h).
inline constexpr const char NSOSStatusErrorDomain[] = "NSOSStatusErrorDomain";

enum NSURLErrorCode : long {
  NSURLErrorUnknown = -1,
  NSURLErrorCancelled = -999,
  NSURLErrorBadURL = -1000,
  NSURLErrorTimedOut = -1001,
  NSURLErrorUnsupportedURL = -1002,
  NSURLErrorCannotFindHost = -1003,
  NSURLErrorCannotConnectToHost = -1004,
  NSURLErrorNetworkConnectionLost = -1005,
  NSURLErrorHTTPTooManyRedirects = -1007,
  NSURLErrorRedirectToNonExistentLocation = -1010,
  NSURLErrorBadServerResponse = -1011,
  NSURLErrorZeroByteResource = -1014,
  NSURLErrorCannotDecodeRawData = -1015,
  NSURLErrorCannotDecodeContentData = -1016,
  NSURLErrorCannotParseResponse = -1017,
  NSURLErrorDataLengthExceedsMaximum = -1103,
  NSURLErrorSecureConnectionFailed = -1200,
  NSURLErrorServerCertificateHasBadDate = -1201,
  NSURLErrorServerCertificateUntrusted = -1202,
  NSURLErrorCannotOpenFile = -3000,
};

// TLS failure codes of the OSStatus domain.
enum : long {
  kTLSErrorProtocol = -9800,       // the handshake or the TLS protocol failed
  kTLSErrorCertificate = -9807,    // the server's certificate chain is not valid
  kTLSErrorClientCertificate = -9808,  // our own certificate was refused or unusable
};
