/*
 * Serves a connection in two phases: request heads are parsed and answered through the handler
 * until a CONNECT gets a 200, and from then on raw bytes are relayed to the target port. The
 * acceptor's workers run serve while tests read the log through requests, so both take the lock.
 * Each way out of serve ends the connection's service, and serve closes only the target socket it
 * opened itself.
 */
#include "tests/support/servers/ConnectTestProxy.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "tests/support/servers/LoopbackSockets.h"

namespace {

std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(" \t"));
  // getline leaves the \r of a CRLF behind, so it is trimmed too. If nothing but blanks is left,
  // npos + 1 wraps to 0 and the text becomes empty.
  text.erase(text.find_last_not_of(" \t\r") + 1);
  return text;
}

// The request line and header fields of one request head.
HTTPTestServer::Request parseHead(const std::string& head) {
  HTTPTestServer::Request request;
  std::istringstream lines(head);
  std::string line;
  std::getline(lines, line);
  std::istringstream first(line);
  first >> request.method >> request.target >> request.version;
  request.path = request.target;
  while (std::getline(lines, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    // HTTP field names ignore case; storing them in lower case lets handlers search for one
    // spelling. A repeated field keeps its last value.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    request.headers[name] = trimmed(line.substr(colon + 1));
  }
  return request;
}

std::string serialised(const HTTPTestServer::Response& response) {
  std::string body = response.body();
  std::string text = response.version + " " + std::to_string(response.status) + " " + response.reason + "\r\n";
  for (const auto& [name, value] : response.headers) text += name + ": " + value + "\r\n";
  text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (response.closeAfter) text += "Connection: close\r\n";
  return text + "\r\n" + body;
}

}  // namespace

ConnectTestProxy::ConnectTestProxy(std::uint16_t targetPort, HTTPTestServer::Handler handler)
    : targetPort_(targetPort), handler_(std::move(handler)) {
  // Started in the body, once the other members are ready, because a connection may call serve
  // straight away.
  acceptor_.emplace([this](int client, int number) { serve(client, number); });
}

std::vector<HTTPTestServer::Request> ConnectTestProxy::requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

void ConnectTestProxy::serve(int client, int number) {
  std::string received;
  char buffer[16384];
  for (;;) {
    // One recv may bring part of a head or more than one, so surplus bytes stay in received for
    // the next round.
    std::size_t end = received.find("\r\n\r\n");
    if (end == std::string::npos) {
      long n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      received.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    // Keeps the last line's CRLF but not the blank line: for "GET / HTTP/1.1" end is 14, so 16
    // bytes are parsed and 18 removed.
    auto request = parseHead(received.substr(0, end + 2));
    received.erase(0, end + 4);
    request.connection = number;
    {
      // The lock covers only the recording; a handler may therefore call requests without a
      // deadlock.
      std::lock_guard guard(lock_);
      requests_.push_back(request);
    }
    auto response = handler_(request);
    if (request.method == "CONNECT" && response.status == 200) break;
    std::string text = serialised(response);
    if (!LoopbackSockets::sendAll(client, text.data(), text.size()) || response.closeAfter) return;
  }
  // The handler's 200 only permits the tunnel and is not sent itself. The client gets the fixed
  // reply below once the target is connected, and no reply if that fails.
  int target = LoopbackSockets::connectTo(targetPort_);
  const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
  if (target >= 0 && LoopbackSockets::sendAll(client, established.data(), established.size())) {
    LoopbackSockets::relay(client, target, acceptor_->stopping());
  }
  if (target >= 0) ::close(target);
}
