#pragma once
// Routes for redirect tests on a loopback HTTP server: single redirects,
// chains of them, loops, and an echo that answers with what it received,
// so a test can see the method, headers and body that reached the end of
// a chain.

#include <map>
#include <string>

#include "tests/support/servers/HTTPTestServer.h"

namespace RedirectRoutes {

// A redirect answer with the status, the "Location" and a small body of
// its own.
HTTPTestServer::Response redirect(int status, const std::string& location);

// `path` answers every request with the redirect.
void routeRedirect(HTTPTestServer& server, const std::string& path, int status, const std::string& location);

// "<prefix>/1" redirects to "<prefix>/2" and so on; "<prefix>/<hops>"
// redirects to `end`. Returns the path of the first hop.
std::string routeChain(HTTPTestServer& server, const std::string& prefix, int hops, int status,
                       const std::string& end);

// `path` redirects to itself.
void routeLoop(HTTPTestServer& server, const std::string& path, int status);

// What an echo route received, read back from its answer.
struct Echo {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  bool hasHeader(const std::string& lowerCaseName) const { return headers.count(lowerCaseName) != 0; }
  std::string header(const std::string& lowerCaseName) const;
};

// `path` answers with the method, path, headers and body it received.
void routeEcho(HTTPTestServer& server, const std::string& path);
HTTPTestServer::Response echo(const HTTPTestServer::Request& request);
Echo parseEcho(const std::string& answer);

}  // namespace RedirectRoutes
