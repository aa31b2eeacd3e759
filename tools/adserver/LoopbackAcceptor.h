#pragma once
// The listening half of a loopback server: a socket on 127.0.0.1 with a
// port of the system's choice, and a thread that hands each accepted
// connection, with its number (from 1), to a worker thread of its own.
// Stopping shuts every open connection down and waits for the workers.

#include <atomic>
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
  // Stops, as `stop()` does.
  ~LoopbackAcceptor();
  LoopbackAcceptor(const LoopbackAcceptor&) = delete;
  LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

  // Accepts no more connections, shuts the open ones down and waits for
  // their workers. A server whose workers use its own state calls this
  // before that state goes.
  void stop();

  std::uint16_t port() const { return port_; }
  int connectionsAccepted() const { return connections_; }
  const std::atomic<bool>& stopping() const { return stopping_; }

 private:
  void acceptLoop();
  // A thread that has ended keeps its stack until it is joined, and a
  // server the run command starts accepts connections for hours.
  void joinFinishedWorkers();

  Serve serve_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::thread acceptor_;
  std::mutex lock_;
  std::vector<std::thread> workers_;
  std::vector<int> sockets_;
  std::vector<std::thread::id> finished_;
  std::atomic<int> connections_{0};
  std::atomic<bool> stopping_{false};
};
