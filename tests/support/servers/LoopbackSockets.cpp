/*
 * Opens loopback connections, sends whole buffers and passes bytes between two sockets.
 * Descriptors stay the caller's to close, except one whose connect failed.
 */
#include "tests/support/servers/LoopbackSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, and the loop
    // is needed because send may take fewer bytes than asked.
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
    // The 100 ms timeout lets the loop notice stopping while both sides are quiet.
    if (::poll(fds, 2, 100) < 0) break;
    for (int i = 0; i < 2 && open; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      long n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      open = n > 0 && sendAll(fds[1 - i].fd, buffer, static_cast<std::size_t>(n));
    }
  }
}

}  // namespace LoopbackSockets
