#pragma once
// A loopback HTTP proxy for https requests: it reads requests and asks a
// handler for each. A CONNECT answered with 200 opens the tunnel, to one
// loopback port whatever host was asked for; any other answer (and the
// answer to a request that is no CONNECT, which the handler gives as the
// proxy would forward it) is sent as it stands, and the next request is
// read from the same connection. Each request is recorded with the number
// of its connection.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "tests/support/servers/HTTPTestServer.h"
#include "tools/adserver/LoopbackAcceptor.h"

class ConnectTestProxy {
 public:
  ConnectTestProxy(std::uint16_t targetPort, HTTPTestServer::Handler handler);

  std::uint16_t port() const { return acceptor_->port(); }
  std::vector<HTTPTestServer::Request> requests() const;

 private:
  void serve(int client, int number);

  std::uint16_t targetPort_;
  HTTPTestServer::Handler handler_;
  mutable std::mutex lock_;
  std::vector<HTTPTestServer::Request> requests_;
  // Last: it stops, and its workers end, before the rest goes.
  std::optional<LoopbackAcceptor> acceptor_;
};
