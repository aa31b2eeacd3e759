/*
 * Answers the web processes' questions over an abstract UNIX socket. The first request for the
 * socket's name binds it and starts a detached accepting thread, and each accepted connection of
 * this user then gets a detached thread of its own. That thread sends the registration flag's file
 * first and afterwards answers one question at a time, until the peer closes or sends something
 * that is no question.
 */
#include "platform/web/internal/URLProtocolQueryServer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <thread>

#include "platform/web/internal/URLProtocolQueryWire.h"
#include "platform/web/internal/URLProtocolRegistrationFlag.h"
#include "platform/web/internal/URLProtocolSubresources.h"

namespace {

// The kernel supplies the peer's credentials, so the peer does not state them itself. A failed
// lookup counts as another user.
bool isSameUser(int connection) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == getuid();
}

void answerQuestions(int connection) {
  if (sendRegistrationFlagFile(connection, urlProtocolRegistrationFlagFile())) {
    while (std::optional<std::vector<std::string>> fields = readURLProtocolFields(connection)) {
      std::optional<URLProtocolQuestion> question = questionOfFields(*fields);
      if (!question || !writeURLProtocolFields(connection, {claimSubresource(*question)})) break;
    }
  }
  close(connection);
}

void acceptForever(int listener) {
  for (;;) {
    int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    if (!isSameUser(connection)) {
      close(connection);
      continue;
    }
    std::thread(answerQuestions, connection).detach();
  }
}

// Bound with no name, the socket gets a free abstract name from the kernel.
std::string listen() {
  // Without the flag file a connection could not be opened as the peer expects, so no socket is
  // made.
  if (urlProtocolRegistrationFlagFile() < 0) return {};
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(sa_family_t)) != 0 ||
      ::listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      length <= offsetof(sockaddr_un, sun_path) + 1) {
    if (listener >= 0) close(listener);
    return {};
  }
  std::thread(acceptForever, listener).detach();
  // The leading zero byte is dropped. With the path at offset 2, a length of 8 leaves 8 - 2 - 1 =
  // 5 characters.
  return std::string(address.sun_path + 1, length - offsetof(sockaddr_un, sun_path) - 1);
}

}  // namespace

const std::string& urlProtocolQuerySocketName() {
  static const std::string name = listen();
  return name;
}
