/*
 * Defines connect() and getaddrinfo() in the program itself, so that calls bound by the dynamic
 * linker arrive here before the C library. Each one judges its target, then either forwards to the
 * real function found by next() or reports a refusal and returns an ordinary network error. Names
 * are judged in getaddrinfo() and addresses in connect(), so a numeric address beyond the loopback
 * still resolves and is refused only when something connects to it.
 */
#include "tests/support/LoopbackOnlyNetwork.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/foundation/NSLog.h"

namespace {

using ConnectFunction = int (*)(int, const sockaddr*, socklen_t);
using GetAddrInfoFunction = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

// RTLD_NEXT searches the objects after this one; a plain look-up could find the functions defined
// below, which would then call themselves without end.
template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

ConnectFunction realConnect() {
  static ConnectFunction function = next<ConnectFunction>("connect");
  return function;
}

GetAddrInfoFunction realGetAddrInfo() {
  static GetAddrInfoFunction function = next<GetAddrInfoFunction>("getaddrinfo");
  return function;
}

bool isLoopbackIPv4(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }

// Internet addresses pass only on the loopback; other kinds of socket pass.
bool staysOnThisMachine(const sockaddr* address, socklen_t length, std::string* shown) {
  char text[INET6_ADDRSTRLEN] = "";
  // The length is checked before the cast, so a too short address is never read as a full one; it
  // falls through to the last line and is refused with nothing shown.
  if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    const auto* inet = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &inet->sin_addr, text, sizeof text);
    *shown = std::string(text) + ":" + std::to_string(ntohs(inet->sin_port));
    return isLoopbackIPv4(inet->sin_addr);
  }
  if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    const auto* inet6 = reinterpret_cast<const sockaddr_in6*>(address);
    inet_ntop(AF_INET6, &inet6->sin6_addr, text, sizeof text);
    *shown = "[" + std::string(text) + "]:" + std::to_string(ntohs(inet6->sin6_port));
    if (IN6_IS_ADDR_LOOPBACK(&inet6->sin6_addr)) return true;
    if (!IN6_IS_ADDR_V4MAPPED(&inet6->sin6_addr)) return false;
    in_addr mapped;
    std::memcpy(&mapped, &inet6->sin6_addr.s6_addr[12], sizeof mapped);
    return isLoopbackIPv4(mapped);
  }
  return address->sa_family != AF_INET && address->sa_family != AF_INET6;
}

bool isLoopbackName(std::string_view name) {
  constexpr std::string_view kSuffix = ".localhost";
  // The size test keeps a bare ".localhost" out; the comparison is case-sensitive.
  return name == "localhost" || name == "localhost.localdomain" || name == "ip6-localhost" ||
         name == "ip6-loopback" || (name.size() > kSuffix.size() && name.ends_with(kSuffix));
}

// A count, so that expectations may nest, and atomic because connections may be opened on any
// thread.
std::atomic<int> expectedRefusals{0};

}  // namespace

void LoopbackOnlyNetwork::reportRefusal(const std::string& message) {
  NSLog("%@", message);
  if (expectedRefusals.load() == 0) ADD_FAILURE() << message;
}

LoopbackOnlyNetwork::RefusalsExpected::RefusalsExpected() { ++expectedRefusals; }
LoopbackOnlyNetwork::RefusalsExpected::~RefusalsExpected() { --expectedRefusals; }

void LoopbackOnlyNetwork::install() {
  realConnect();
  realGetAddrInfo();
}

extern "C" int connect(int socket, const sockaddr* address, socklen_t length) {
  std::string shown;
  if (address && !staysOnThisMachine(address, length, &shown)) {
    LoopbackOnlyNetwork::reportRefusal("Refused a connection to " + shown + ": tests reach only the loopback.");
    errno = ECONNREFUSED;
    return -1;
  }
  return realConnect()(socket, address, length);
}

// A name that is no address and no loopback name would be asked of the
// machine's name servers, which are beyond the loopback.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
  if (node && !isLoopbackName(node)) {
    addrinfo numeric{};
    if (hints) numeric = *hints;
    // With this flag the real function only parses the text and asks no name server. EAI_NONAME
    // then means the node is a name, while success or another error goes back to the caller
    // unchanged.
    numeric.ai_flags |= AI_NUMERICHOST;
    int status = realGetAddrInfo()(node, service, &numeric, result);
    if (status == 0 || status != EAI_NONAME) return status;
    LoopbackOnlyNetwork::reportRefusal("Refused to look up the host " + std::string(node) +
                                       ": tests reach only the loopback.");
    return EAI_NONAME;
  }
  return realGetAddrInfo()(node, service, hints, result);
}
