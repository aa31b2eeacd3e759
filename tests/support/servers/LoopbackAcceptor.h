#pragma once
// The listening half of a loopback test proxy: a socket on 127.0.0.1 with a
// port of the system's choice, and a thread that hands each accepted
// connection, with its number (from 1), to a worker thread of its own.
// Stopping shuts every open connection down and waits for the workers.
// Also the socket steps the proxies share.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class LoopbackAcceptor {
 public:
  // `serve` runs on the connection's worker; the acceptor closes the
  // connection when it returns.
  using Serve = std::function<void(int connection, int number)>;
  explicit LoopbackAcceptor(Serve serve);
  ~LoopbackAcceptor();
  LoopbackAcceptor(const LoopbackAcceptor&) = delete;
  LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

  std::uint16_t port() const { return port_; }
  const std::atomic<bool>& stopping() const { return stopping_; }

 private:
  void acceptLoop();

  Serve serve_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::thread acceptor_;
  std::mutex lock_;
  std::vector<std::thread> workers_;
  std::vector<int> sockets_;
  int connections_ = 0;
  std::atomic<bool> stopping_{false};
};

namespace LoopbackSockets {

// A new connection to the loopback port, or -1.
int connectTo(std::uint16_t port);
bool sendAll(int fd, const void* data, std::size_t count);
// Copies bytes both ways until either side closes or `stopping` is set.
void relay(int client, int target, const std::atomic<bool>& stopping);

}  // namespace LoopbackSockets
