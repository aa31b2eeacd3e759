#pragma once
// A loopback SOCKS5 proxy for transport tests: it accepts CONNECT requests
// without authentication, records the host and port each client asked for
// and connects every one of them to one loopback port instead, so a test
// can name hosts that do not exist.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/adserver/LoopbackAcceptor.h"

class SOCKSTestProxy {
 public:
  explicit SOCKSTestProxy(std::uint16_t targetPort);

  std::uint16_t port() const { return acceptor_->port(); }
  // "host:port" as each client asked, in order.
  std::vector<std::string> destinations() const;

 private:
  void relay(int client);

  std::uint16_t targetPort_;
  mutable std::mutex lock_;
  std::vector<std::string> destinations_;
  // Last: it stops, and its workers end, before the rest goes.
  std::optional<LoopbackAcceptor> acceptor_;
};
