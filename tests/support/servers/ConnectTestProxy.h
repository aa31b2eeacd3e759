#pragma once
// A loopback HTTP proxy for https requests: it reads requests and asks a
// handler for each. A CONNECT answered with 200 opens the tunnel, to one
// loopback port whatever host was asked for; any other answer (and the
// answer to a request that is no CONNECT, which the handler gives as the
// proxy would forward it) is sent as it stands, and the next request is
// read from the same connection. Each request is recorded with the number
// of its connection.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/servers/HTTPTestServer.h"

class ConnectTestProxy {
 public:
  ConnectTestProxy(std::uint16_t targetPort, HTTPTestServer::Handler handler);
  ~ConnectTestProxy();
  ConnectTestProxy(const ConnectTestProxy&) = delete;
  ConnectTestProxy& operator=(const ConnectTestProxy&) = delete;

  std::uint16_t port() const { return port_; }
  std::vector<HTTPTestServer::Request> requests() const;

 private:
  void acceptLoop();
  void serve(int client, int number);

  std::uint16_t targetPort_;
  HTTPTestServer::Handler handler_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::thread acceptor_;
  mutable std::mutex lock_;
  std::vector<HTTPTestServer::Request> requests_;
  std::vector<std::thread> workers_;
  std::vector<int> sockets_;
  int connections_ = 0;
  std::atomic<bool> stopping_{false};
};
