/*
 * Runs one thread that polls the listening socket together with a pipe, and starts a worker thread
 * for each connection it accepts. The open sockets, the workers and the ids of ended workers share
 * one lock. Stopping writes to the pipe, joins the accepting thread, and only then shuts the
 * sockets down, so no connection can slip in after them.
 */
#include "tools/adserver/LoopbackAcceptor.h"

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
  int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0) {
    ::close(listener_);
    throw std::runtime_error("cannot listen on the loopback address");
  }
  // The bind used port 0, so the port the system chose has to be read back.
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (::pipe2(wakePipe_, O_CLOEXEC) != 0) {
    ::close(listener_);
    throw std::runtime_error("cannot make a pipe");
  }
  // Started last, since the loop needs both the listener and the pipe.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackAcceptor::~LoopbackAcceptor() {
  stop();
  ::close(listener_);
  ::close(wakePipe_[0]);
  ::close(wakePipe_[1]);
}

void LoopbackAcceptor::stop() {
  // The destructor calls this again after an explicit stop; the second call must not join twice.
  if (stopping_.exchange(true)) return;
  (void)::write(wakePipe_[1], "x", 1);
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard guard(lock_);
    for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    // The workers are moved out and joined without the lock, because each one takes it to finish.
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
}

void LoopbackAcceptor::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (stopping_ || (fds[1].revents & POLLIN)) return;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    joinFinishedWorkers();
    // Held until the worker is in the list, so the worker cannot report itself finished before
    // joinFinishedWorkers() can find it.
    std::lock_guard guard(lock_);
    sockets_.push_back(client);
    int number = ++connections_;
    workers_.emplace_back([this, client, number] {
      serve_(client, number);
      std::lock_guard guard(lock_);
      // Removed before the close and under the lock, so stop() cannot shut down a descriptor
      // number the system has already given to something else.
      std::erase(sockets_, client);
      ::shutdown(client, SHUT_RDWR);
      ::close(client);
      finished_.push_back(std::this_thread::get_id());
    });
  }
}

void LoopbackAcceptor::joinFinishedWorkers() {
  std::vector<std::thread> finished;
  {
    std::lock_guard guard(lock_);
    for (auto id : finished_) {
      auto worker = std::find_if(workers_.begin(), workers_.end(), [id](const auto& w) { return w.get_id() == id; });
      finished.push_back(std::move(*worker));
      workers_.erase(worker);
    }
    finished_.clear();
  }
  // Joined outside the lock; these threads have already reported their end, so the wait is short.
  for (auto& worker : finished) worker.join();
}
