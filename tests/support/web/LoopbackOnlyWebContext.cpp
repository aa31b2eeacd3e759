// Keeps the web views of a test program on this machine. Their pages load in
// WebKit's network process, beyond the reach of the test programs' own
// connection guard (tests/support/LoopbackOnlyNetwork.h), so when the tests
// start, the shared web context is given a proxy for every host but the
// loopback ones. The proxy is a listener in the test program that logs each
// request it gets and closes the connection unanswered: such a load fails
// at once. Every test program that links the web library carries this file
// (see folder_tests).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <thread>

#include "platform/foundation/NSLog.h"
#include "platform/ui/GtkStartup.h"
#include "platform/web/internal/WebKitSharedContext.h"
#include "tests/support/LoopbackOnlyNetwork.h"

namespace {

// The request line's target: an absolute URL, or "host:port" for a tunnel.
std::string requestTarget(int connection) {
  timeval patience{1, 0};
  setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  std::string line;
  char byte = 0;
  while (line.size() < 4096 && recv(connection, &byte, 1, 0) == 1 && byte != '\n') line += byte;
  std::size_t start = line.find(' ');
  if (start == std::string::npos) return line;
  std::size_t end = line.find(' ', start + 1);
  return line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

void refuseForever(int listener) {
  for (;;) {
    int connection = accept(listener, nullptr, nullptr);
    if (connection < 0) continue;
    LoopbackOnlyNetwork::reportRefusal("Refused a web view's request for " + requestTarget(connection) +
                                       ": tests reach only the loopback.");
    close(connection);
  }
}

// Listens on 127.0.0.1 for the rest of the process; 0 when it cannot.
std::uint16_t startRefusingProxy() {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) close(listener);
    return 0;
  }
  std::thread(refuseForever, listener).detach();
  return ntohs(address.sin_port);
}

class RefusingProxyEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // Without a display there are no web views to guard.
    if (!ensureGtkStarted()) return;
    std::uint16_t port = startRefusingProxy();
    if (port == 0) return;
    std::string proxy = "http://127.0.0.1:" + std::to_string(port);
    const char* loopbackHosts[] = {"localhost", "127.0.0.0/8", "::1", nullptr};
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy.c_str(), loopbackHosts);
    webkit_website_data_manager_set_network_proxy_settings(
        webkit_web_context_get_website_data_manager(sharedWebContext()), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
  }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new RefusingProxyEnvironment);

}  // namespace
