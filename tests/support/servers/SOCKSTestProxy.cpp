#include "tests/support/servers/SOCKSTestProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {
bool readExactly(int fd, unsigned char* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    long n = ::recv(fd, buffer + got, count - got, 0);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool sendAll(int fd, const unsigned char* data, std::size_t count) {
  std::size_t sent = 0;
  while (sent < count) {
    long n = ::send(fd, data + sent, count - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

int listenOnLoopback(std::uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
    throw std::runtime_error("cannot listen on the loopback address");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

int connectToLoopback(std::uint16_t port) {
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
}  // namespace

SOCKSTestProxy::SOCKSTestProxy(std::uint16_t targetPort) : targetPort_(targetPort) {
  listener_ = listenOnLoopback(port_);
  if (::pipe2(wakePipe_, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  acceptor_ = std::thread([this] { acceptLoop(); });
}

SOCKSTestProxy::~SOCKSTestProxy() {
  stopping_ = true;
  (void)::write(wakePipe_[1], "x", 1);
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard guard(lock_);
    for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
  ::close(listener_);
  ::close(wakePipe_[0]);
  ::close(wakePipe_[1]);
}

std::vector<std::string> SOCKSTestProxy::destinations() const {
  std::lock_guard guard(lock_);
  return destinations_;
}

void SOCKSTestProxy::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (stopping_ || (fds[1].revents & POLLIN)) return;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard guard(lock_);
    sockets_.push_back(client);
    workers_.emplace_back([this, client] { relay(client); });
  }
}

void SOCKSTestProxy::relay(int client) {
  unsigned char buffer[65536];
  int target = -1;
  // Greeting: version 5 and the offered methods; we take "no authentication".
  bool ok = readExactly(client, buffer, 2) && buffer[0] == 5 && readExactly(client, buffer + 2, buffer[1]);
  static const unsigned char noAuthentication[] = {5, 0};
  ok = ok && sendAll(client, noAuthentication, 2);
  // CONNECT with an IPv4 address or a host name.
  ok = ok && readExactly(client, buffer, 4) && buffer[1] == 1;
  std::string host;
  if (ok && buffer[3] == 1) {
    ok = readExactly(client, buffer, 4);
    host = std::to_string(buffer[0]) + "." + std::to_string(buffer[1]) + "." + std::to_string(buffer[2]) + "." +
           std::to_string(buffer[3]);
  } else if (ok && buffer[3] == 3) {
    ok = readExactly(client, buffer, 1);
    std::size_t length = buffer[0];
    ok = ok && readExactly(client, buffer, length);
    host.assign(reinterpret_cast<char*>(buffer), length);
  } else {
    ok = false;
  }
  ok = ok && readExactly(client, buffer, 2);
  if (ok) {
    int port = buffer[0] << 8 | buffer[1];
    {
      std::lock_guard guard(lock_);
      destinations_.push_back(host + ":" + std::to_string(port));
    }
    target = connectToLoopback(targetPort_);
    const unsigned char reply[] = {5, static_cast<unsigned char>(target >= 0 ? 0 : 5), 0, 1, 0, 0, 0, 0, 0, 0};
    ok = sendAll(client, reply, sizeof reply) && target >= 0;
  }
  while (ok && !stopping_) {
    pollfd fds[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
    if (::poll(fds, 2, 100) < 0) break;
    for (int i = 0; i < 2 && ok; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      long n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      ok = n > 0 && sendAll(fds[1 - i].fd, buffer, static_cast<std::size_t>(n));
    }
  }
  if (target >= 0) ::close(target);
  std::lock_guard guard(lock_);
  std::erase(sockets_, client);
  ::shutdown(client, SHUT_RDWR);
  ::close(client);
}
