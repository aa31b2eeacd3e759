/*
 * Blocking socket helpers for servers living inside the calling process: a listener is opened,
 * then each accepted connection runs its handler on a detached thread. The one state kept between
 * calls is the caller's pending buffer.
 */
#include "bench/support/LoopbackSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

int openLoopbackListener(int backlog, std::uint16_t& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int reuse = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  // The port stays zero here, so bind picks a free one and getsockname reads it back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), size);
  ::listen(listener, backlog);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  return listener;
}

bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a process-ending SIGPIPE.
    const ssize_t count = ::send(fd, data, size, MSG_NOSIGNAL);
    if (count <= 0) return false;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

void serveEachConnection(int listener, std::function<void(int fd)> serve) {
  std::thread([listener, serve = std::move(serve)] {
    for (;;) {
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) return;
      // Capturing by value matters, since this detached thread outlives the loop pass that made
      // it.
      std::thread([serve, fd] {
        serve(fd);
        ::close(fd);
      }).detach();
    }
  }).detach();
}

bool readRequestHead(int fd, std::string& pending, std::string& head) {
  static constexpr char kHeadEnd[] = "\r\n\r\n";
  char buffer[8192];
  std::size_t end;
  while ((end = pending.find(kHeadEnd)) == std::string::npos) {
    const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
    if (count <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(count));
  }
  head = pending.substr(0, end + 4);
  // Bytes past the head wait for the next call: with end at 36, 40 bytes go and 20 of 60 stay.
  pending.erase(0, end + 4);
  return true;
}
