/*
 * Speaks the server side of a SOCKS5 CONNECT on each accepted connection, then passes bytes
 * between the client and the fixed target port. Each step runs only if those before it succeeded,
 * so a bad request falls through to the end. The list of destinations is shared with the test's
 * thread and guarded by a lock.
 */
#include "tests/support/servers/SOCKSTestProxy.h"

#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/servers/LoopbackSockets.h"

namespace {
bool readExactly(int fd, unsigned char* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    // One recv may return only part of what was asked for; a closed connection or an error fails
    // the whole read.
    long n = ::recv(fd, buffer + got, count - got, 0);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

SOCKSTestProxy::SOCKSTestProxy(std::uint16_t targetPort) : targetPort_(targetPort) {
  acceptor_.emplace([this](int client, int) { relay(client); });
}

std::vector<std::string> SOCKSTestProxy::destinations() const {
  std::lock_guard guard(lock_);
  return destinations_;
}

void SOCKSTestProxy::relay(int client) {
  unsigned char buffer[65536];
  int target = -1;
  // Greeting: version 5 and the offered methods; we take "no authentication".
  bool ok = readExactly(client, buffer, 2) && buffer[0] == 5 && readExactly(client, buffer + 2, buffer[1]);
  static const unsigned char noAuthentication[] = {5, 0};
  ok = ok && LoopbackSockets::sendAll(client, noAuthentication, 2);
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
    // The port comes high byte first: 0x01 0xbb is 443.
    int port = buffer[0] << 8 | buffer[1];
    {
      // Recorded before connecting, so a destination is listed even when the target port refuses.
      std::lock_guard guard(lock_);
      destinations_.push_back(host + ":" + std::to_string(port));
    }
    target = LoopbackSockets::connectTo(targetPort_);
    // The client hears of a failed connection too, as status 5 (connection refused). The bound
    // address and port are sent as zeros.
    const unsigned char reply[] = {5, static_cast<unsigned char>(target >= 0 ? 0 : 5), 0, 1, 0, 0, 0, 0, 0, 0};
    ok = LoopbackSockets::sendAll(client, reply, sizeof reply) && target >= 0;
  }
  if (ok) LoopbackSockets::relay(client, target, acceptor_->stopping());
  if (target >= 0) ::close(target);
}
