/*
 * Accepts loopback connections on one thread and runs the caller's function for each on a worker
 * thread. The workers and their open sockets are listed under one lock, so the destructor can shut
 * down sockets that workers still wait on. It joins the accepting thread first, after which no
 * worker can be added, and then the workers.
 */
#include "tests/support/servers/LoopbackAcceptor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

LoopbackAcceptor::LoopbackAcceptor(Serve serve) : serve_(std::move(serve)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the system picks a free one, which getsockname reads back below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0) {
    throw std::runtime_error("cannot listen on the loopback address");
  }
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (::pipe2(wakePipe_, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  // Started last, because the loop needs both the listener and the pipe.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackAcceptor::~LoopbackAcceptor() {
  // The flag alone would go unnoticed, since poll waits without a timeout; the byte written next
  // wakes it.
  stopping_ = true;
  (void)::write(wakePipe_[1], "x", 1);
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard guard(lock_);
    // Shutdown makes a blocked recv return but leaves the descriptor open for its worker to close.
    for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    // The threads are moved out and joined without the lock, because each worker takes it on its
    // way out and would otherwise never finish.
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
  ::close(listener_);
  ::close(wakePipe_[0]);
  ::close(wakePipe_[1]);
}

void LoopbackAcceptor::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (stopping_ || (fds[1].revents & POLLIN)) return;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Held until both lists are updated, so even a worker that ends at once finds its socket
    // recorded.
    std::lock_guard guard(lock_);
    sockets_.push_back(client);
    int number = ++connections_;
    workers_.emplace_back([this, client, number] {
      serve_(client, number);
      std::lock_guard guard(lock_);
      // Unlisted and closed under the same lock, so the destructor cannot shut down a descriptor
      // number that has since been reused.
      std::erase(sockets_, client);
      ::shutdown(client, SHUT_RDWR);
      ::close(client);
    });
  }
}

namespace LoopbackSockets {

int connectTo(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool sendAll(int fd, const void* data, std::size_t count) {
  auto bytes = static_cast<const char*>(data);
  std::size_t sent = 0;
  while (sent < count) {
    long n = ::send(fd, bytes + sent, count - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void relay(int client, int target, const std::atomic<bool>& stopping) {
  char buffer[65536];
  bool open = true;
  while (open && !stopping) {
    pollfd fds[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
    if (::poll(fds, 2, 100) < 0) break;
    for (int i = 0; i < 2 && open; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      long n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      // The data goes to the opposite socket; end of stream or an error on either side ends both
      // directions.
      open = n > 0 && sendAll(fds[1 - i].fd, buffer, static_cast<std::size_t>(n));
    }
  }
}

}  // namespace LoopbackSockets
