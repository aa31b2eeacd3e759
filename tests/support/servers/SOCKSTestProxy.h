#pragma once
// A loopback SOCKS5 proxy for transport tests: it accepts CONNECT requests
// without authentication, records the host and port each client asked for
// and connects every one of them to one loopback port instead, so a test
// can name hosts that do not exist.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SOCKSTestProxy {
 public:
  explicit SOCKSTestProxy(std::uint16_t targetPort);
  ~SOCKSTestProxy();
  SOCKSTestProxy(const SOCKSTestProxy&) = delete;
  SOCKSTestProxy& operator=(const SOCKSTestProxy&) = delete;

  std::uint16_t port() const { return port_; }
  // "host:port" as each client asked, in order.
  std::vector<std::string> destinations() const;

 private:
  void acceptLoop();
  void relay(int client);

  std::uint16_t targetPort_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::thread acceptor_;
  mutable std::mutex lock_;
  std::vector<std::string> destinations_;
  std::vector<std::thread> workers_;
  std::vector<int> sockets_;
  std::atomic<bool> stopping_{false};
};
