/*
 * Describes the place a login belongs to as a value that offers no setters once built. The public
 * constructor makes server spaces, while proxySpace makes proxy spaces through that same
 * constructor and then fills in the proxy type. Whether the proxy type is empty is the sole mark
 * that tells the two kinds apart.
 */
#pragma once
// Where credentials apply: a server (host, port, protocol, realm) or a proxy
// (host, port, proxy type, realm), each with an authentication method.

#include <memory>
#include <string>

#include "platform/foundation/NSObject.h"

inline constexpr const char NSURLProtectionSpaceHTTPProxy[] = "http";
inline constexpr const char NSURLAuthenticationMethodDefault[] = "NSURLAuthenticationMethodDefault";

class NSURLProtectionSpace : public NSObject {
 public:
  NSURLProtectionSpace(std::string host, int port, std::string protocol, std::string realm,
                       std::string authenticationMethod)
      : host_(std::move(host)),
        port_(port),
        protocol_(std::move(protocol)),
        realm_(std::move(realm)),
        authenticationMethod_(std::move(authenticationMethod)) {}
  // The protocol is passed as empty text because the constructor takes no proxy type; the type is
  // set afterwards, which works here because a static member may reach private fields.
  static std::shared_ptr<NSURLProtectionSpace> proxySpace(std::string host, int port, std::string type,
                                                          std::string realm, std::string authenticationMethod) {
    auto space = std::make_shared<NSURLProtectionSpace>(std::move(host), port, "", std::move(realm),
                                                        std::move(authenticationMethod));
    space->proxyType_ = std::move(type);
    return space;
  }
  NS_DECLARE_CLASS(NSURLProtectionSpace)

  const std::string& host() const { return host_; }
  int port() const { return port_; }
  // Empty for a proxy space.
  const std::string& protocol() const { return protocol_; }
  const std::string& realm() const { return realm_; }
  const std::string& authenticationMethod() const { return authenticationMethod_; }
  // A space made by proxySpace with an empty type would answer false here and read as a server
  // space.
  bool isProxy() const { return !proxyType_.empty(); }
  // Empty for a server space.
  const std::string& proxyType() const { return proxyType_; }

 private:
  std::string host_;
  int port_;
  std::string protocol_;
  std::string realm_;
  std::string authenticationMethod_;
  std::string proxyType_;
};
