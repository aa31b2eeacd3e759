#include "tests/support/servers/ConnectTestProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

namespace {

bool sendAll(int fd, const char* data, std::size_t count) {
  std::size_t sent = 0;
  while (sent < count) {
    long n = ::send(fd, data + sent, count - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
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

std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(" \t"));
  text.erase(text.find_last_not_of(" \t\r") + 1);
  return text;
}

// The request line and header fields of one request head.
HTTPTestServer::Request parseHead(const std::string& head) {
  HTTPTestServer::Request request;
  std::istringstream lines(head);
  std::string line;
  std::getline(lines, line);
  std::istringstream first(line);
  first >> request.method >> request.target >> request.version;
  request.path = request.target;
  while (std::getline(lines, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    request.headers[name] = trimmed(line.substr(colon + 1));
  }
  return request;
}

std::string serialised(const HTTPTestServer::Response& response) {
  std::string body = response.body();
  std::string text = response.version + " " + std::to_string(response.status) + " " + response.reason + "\r\n";
  for (const auto& [name, value] : response.headers) text += name + ": " + value + "\r\n";
  text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (response.closeAfter) text += "Connection: close\r\n";
  return text + "\r\n" + body;
}

}  // namespace

ConnectTestProxy::ConnectTestProxy(std::uint16_t targetPort, HTTPTestServer::Handler handler)
    : targetPort_(targetPort), handler_(std::move(handler)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
  acceptor_ = std::thread([this] { acceptLoop(); });
}

ConnectTestProxy::~ConnectTestProxy() {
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

std::vector<HTTPTestServer::Request> ConnectTestProxy::requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

void ConnectTestProxy::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (stopping_ || (fds[1].revents & POLLIN)) return;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard guard(lock_);
    sockets_.push_back(client);
    int number = ++connections_;
    workers_.emplace_back([this, client, number] { serve(client, number); });
  }
}

void ConnectTestProxy::serve(int client, int number) {
  std::string received;
  char buffer[65536];
  int target = -1;
  bool open = true;
  while (open && target < 0 && !stopping_) {
    std::size_t end = received.find("\r\n\r\n");
    if (end == std::string::npos) {
      long n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    auto request = parseHead(received.substr(0, end + 2));
    received.erase(0, end + 4);
    request.connection = number;
    {
      std::lock_guard guard(lock_);
      requests_.push_back(request);
    }
    auto response = handler_(request);
    if (request.method == "CONNECT" && response.status == 200) {
      target = connectToLoopback(targetPort_);
      const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
      open = target >= 0 && sendAll(client, established.data(), established.size());
    } else {
      std::string text = serialised(response);
      open = sendAll(client, text.data(), text.size()) && !response.closeAfter;
    }
  }
  while (open && target >= 0 && !stopping_) {
    pollfd fds[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
    if (::poll(fds, 2, 100) < 0) break;
    for (int i = 0; i < 2 && open; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      long n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      open = n > 0 && sendAll(fds[1 - i].fd, buffer, static_cast<std::size_t>(n));
    }
  }
  if (target >= 0) ::close(target);
  std::lock_guard guard(lock_);
  std::erase(sockets_, client);
  ::shutdown(client, SHUT_RDWR);
  ::close(client);
}
