#pragma once
// HTTP messages: a request (method, URL, version, header fields, body) that
// a read stream sends, or a response header that a read stream received
// (status line, status code, version, header fields).
//
// Header fields keep their order; looking a name up ignores letter case.
// Names received in a response are normalised, so a client that looks
// names up letter for letter in allHeaderFields() finds them: the names of
// the fields HTTP clients act on take one fixed spelling ("Content-Length",
// "Content-Type", "Etag", "Last-Modified", "WWW-Authenticate", ...), other
// names received in all lower or all upper case are capitalised word by
// word ("x-powered-by" -> "X-Powered-By"), and the rest keep the spelling
// the server used. Repeated fields are joined with ", ".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HTTPHeaderFields.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"

inline constexpr const char kHTTPVersion1_0[] = "HTTP/1.0";
inline constexpr const char kHTTPVersion1_1[] = "HTTP/1.1";

// Credentials for the proxy that an https request tunnels through: the
// transport answers the proxy's challenge to the tunnel's CONNECT with them,
// in the scheme named, on the tunnel's own connection.
struct HTTPTunnelCredentials {
  std::string scheme;  // "Basic", "Digest" or "NTLM"
  std::string username;
  std::string password;
  std::string domain;  // NTLM's account domain
};

class HTTPMessage : public NSObject {
 public:
  // Nothing without a URL, an empty method, or a version other than
  // HTTP/1.0 and HTTP/1.1.
  static std::shared_ptr<HTTPMessage> requestMessage(std::string method, NSURLPtr url,
                                                     std::string version = kHTTPVersion1_1);
  // A complete response header, as a stream makes it once the header has
  // arrived; the names are normalised as above.
  static std::shared_ptr<HTTPMessage> responseMessage(int statusCode, std::string statusLine, std::string version,
                                                      const HTTPHeaderFields& receivedFields);

  NS_DECLARE_CLASS(HTTPMessage)

  bool isRequest() const { return isRequest_; }
  // A response made by a stream is always complete; a request is complete
  // by construction.
  bool isHeaderComplete() const { return true; }
  const std::string& version() const { return version_; }

  // Request side.
  const std::string& requestMethod() const { return method_; }
  const NSURLPtr& requestURL() const { return url_; }
  // Replaces every value of the name; nothing removes the field.
  void setHeaderFieldValue(std::string_view name, std::optional<std::string_view> value);
  const std::shared_ptr<NSData>& body() const { return body_; }
  void setBody(std::shared_ptr<NSData> body) { body_ = std::move(body); }
  const std::optional<HTTPTunnelCredentials>& proxyTunnelCredentials() const { return tunnelCredentials_; }
  void setProxyTunnelCredentials(std::optional<HTTPTunnelCredentials> credentials) {
    tunnelCredentials_ = std::move(credentials);
  }

  // Response side.
  int responseStatusCode() const { return statusCode_; }
  // The whole first line, "HTTP/1.1 200 OK".
  const std::string& responseStatusLine() const { return statusLine_; }

  std::optional<std::string> headerFieldValue(std::string_view name) const { return fields_.value(name); }
  const HTTPHeaderFields& headerFields() const { return fields_; }
  // A new dictionary of every field, names to values, in order.
  std::shared_ptr<NSDictionary> allHeaderFields() const { return fields_.dictionary(); }

 private:
  HTTPMessage() = default;
  bool isRequest_ = false;
  std::string version_;
  std::string method_;
  NSURLPtr url_;
  std::shared_ptr<NSData> body_;
  std::optional<HTTPTunnelCredentials> tunnelCredentials_;
  int statusCode_ = 0;
  std::string statusLine_;
  HTTPHeaderFields fields_;
};

// The spelling a received header name takes in a response message.
std::string normalisedHeaderName(std::string_view name);
