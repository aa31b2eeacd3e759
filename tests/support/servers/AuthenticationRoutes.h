#pragma once
// Routes that ask for credentials as a server (401 with WWW-Authenticate)
// or as a proxy (407 with Proxy-Authenticate; the loopback server answers
// absolute-URL requests, so a client sent through it meets the proxy's
// challenge), with Basic or Digest. The check of an answer is written here
// from the standards on its own, so it does not share the client's code.

#include <functional>
#include <string>

#include "tests/support/servers/HTTPTestServer.h"

namespace AuthenticationRoutes {

enum class Scheme { Basic, Digest };

struct Account {
  Scheme scheme = Scheme::Basic;
  std::string realm = "loopback";
  std::string username;
  std::string password;
  std::string algorithm = "MD5";  // Digest: "MD5", "MD5-sess", "SHA-256"
  bool proxy = false;
  // Offered before the account's own challenge, in the same header.
  std::string otherChallenges;
};

// The challenge response for the account.
HTTPTestServer::Response challenge(const Account& account);
// Whether the request carries the account's credentials, computed as the
// standards say.
bool authorizes(const HTTPTestServer::Request& request, const Account& account);
// The header value a request carried: Authorization, or Proxy-Authorization
// for a proxy account; empty when absent.
std::string credentialsHeader(const HTTPTestServer::Request& request, const Account& account);

// `path` answers "welcome" (or what `granted` answers) to requests that
// carry the credentials, and the challenge to the others.
void routeProtected(HTTPTestServer& server, const std::string& path, const Account& account,
                    HTTPTestServer::Handler granted = nullptr);

}  // namespace AuthenticationRoutes
