/*
 * Registers redirect routes and an echo route on a server the caller owns. Chains and loops are
 * built from single redirects, each a fixed answer for one path. The echo writes the request out
 * as plain text, and parseEcho() splits that text again, so the two must agree on its layout.
 */
#include "tests/support/servers/RedirectRoutes.h"

#include <sstream>

namespace RedirectRoutes {

HTTPTestServer::Response redirect(int status, const std::string& location) {
  auto response = HTTPTestServer::Response::text("moved along to " + location);
  response.status = status;
  response.reason = "Redirect";
  response.headers.push_back({"Location", location});
  return response;
}

void routeRedirect(HTTPTestServer& server, const std::string& path, int status, const std::string& location) {
  // The handler outlives this call, so it holds its own copies of the status and location.
  server.route(path, [status, location](const HTTPTestServer::Request&) { return redirect(status, location); });
}

std::string routeChain(HTTPTestServer& server, const std::string& prefix, int hops, int status,
                       const std::string& end) {
  for (int hop = 1; hop <= hops; ++hop) {
    // With prefix "/r" and three hops, "/r/1" leads to "/r/2", then "/r/3", then `end`. There must
    // be at least one hop for the returned path to have a route.
    std::string next = hop == hops ? end : prefix + "/" + std::to_string(hop + 1);
    routeRedirect(server, prefix + "/" + std::to_string(hop), status, next);
  }
  return prefix + "/1";
}

void routeLoop(HTTPTestServer& server, const std::string& path, int status) {
  routeRedirect(server, path, status, path);
}

std::string Echo::header(const std::string& lowerCaseName) const {
  // A missing header and an empty one both give an empty string; hasHeader() tells them apart.
  auto found = headers.find(lowerCaseName);
  return found == headers.end() ? std::string() : found->second;
}

// The answer reads like the request: "<method> <path>", a line per header,
// an empty line, then the body as received.
HTTPTestServer::Response echo(const HTTPTestServer::Request& request) {
  std::string text = request.method + " " + request.path + "\n";
  for (const auto& [name, value] : request.headers) text += name + ": " + value + "\n";
  text += "\n" + request.body;
  return HTTPTestServer::Response::text(text, "application/octet-stream");
}

void routeEcho(HTTPTestServer& server, const std::string& path) { server.route(path, echo); }

Echo parseEcho(const std::string& answer) {
  Echo result;
  // The first empty line ends the head, so later ones stay in the body. Without one the result is
  // left empty.
  std::size_t headEnd = answer.find("\n\n");
  if (headEnd == std::string::npos) return result;
  std::istringstream head(answer.substr(0, headEnd));
  std::string line;
  std::getline(head, line);
  std::size_t space = line.find(' ');
  result.method = line.substr(0, space);
  if (space != std::string::npos) result.path = line.substr(space + 1);
  while (std::getline(head, line)) {
    // Splitting at the first ": " keeps a value that contains ": " whole.
    std::size_t colon = line.find(": ");
    if (colon != std::string::npos) result.headers[line.substr(0, colon)] = line.substr(colon + 2);
  }
  result.body = answer.substr(headEnd + 2);
  return result;
}

}  // namespace RedirectRoutes
