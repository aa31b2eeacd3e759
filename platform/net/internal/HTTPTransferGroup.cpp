#include "platform/net/internal/HTTPTransferGroup.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <map>

#include "platform/net/internal/HTTPTransfer.h"

namespace {
void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLM* newMultiHandle() {
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, HTTPTransferGroup::kMaximumConnections);
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, HTTPTransferGroup::kMaximumIdleConnections);
  return multi;
}

std::mutex& registryLock() {
  static std::mutex lock;
  return lock;
}

std::map<long, std::weak_ptr<HTTPTransferGroup>>& groupsByID() {
  static auto* groups = new std::map<long, std::weak_ptr<HTTPTransferGroup>>();
  return *groups;
}
}  // namespace

std::shared_ptr<HTTPTransferGroup> HTTPTransferGroup::groupFor(bool persistent, std::optional<long> connectionID) {
  // The shared groups live for the whole process (their threads idle in
  // poll); a group of one id lives while a stream of the id does.
  static auto* oneOff = new std::shared_ptr<HTTPTransferGroup>(std::make_shared<HTTPTransferGroup>());
  static auto* shared = new std::shared_ptr<HTTPTransferGroup>(std::make_shared<HTTPTransferGroup>());
  if (!persistent) return *oneOff;
  if (!connectionID) return *shared;
  std::lock_guard guard(registryLock());
  auto& slot = groupsByID()[*connectionID];
  auto group = slot.lock();
  if (!group) {
    group = std::make_shared<HTTPTransferGroup>();
    slot = group;
    std::erase_if(groupsByID(), [](const auto& entry) { return entry.second.expired(); });
  }
  return group;
}

HTTPTransferGroup::HTTPTransferGroup() {
  initialiseCurlOnce();
  multi_ = newMultiHandle();
  thread_ = std::thread([this] { run(); });
}

HTTPTransferGroup::~HTTPTransferGroup() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    curl_multi_wakeup(multi_);
  }
  thread_.join();
  for (auto& [easy, transfer] : active_) curl_multi_remove_handle(multi_, easy);
  active_.clear();
  curl_multi_cleanup(multi_);  // closes the cached connections
}

void HTTPTransferGroup::post(std::function<void()> command) {
  std::lock_guard guard(lock_);
  commands_.push_back(std::move(command));
  curl_multi_wakeup(multi_);
}

void HTTPTransferGroup::add(const std::shared_ptr<HTTPTransfer>& transfer) {
  post([this, transfer] {
    if (curl_multi_add_handle(multi_, transfer->easy) == CURLM_OK) {
      active_[transfer->easy] = transfer;
      connectionsMayBeOpen_ = true;
      std::unique_lock guard(transfer->lock);
      if (transfer->heldOff) {
        guard.unlock();
        curl_easy_pause(transfer->easy, CURLPAUSE_ALL);
      }
    } else {
      transfer->finish(CURLE_FAILED_INIT);
    }
  });
}

void HTTPTransferGroup::remove(const std::shared_ptr<HTTPTransfer>& transfer) {
  post([this, transfer] {
    auto it = active_.find(transfer->easy);
    if (it == active_.end()) return;
    curl_multi_remove_handle(multi_, transfer->easy);
    active_.erase(it);
  });
}

void HTTPTransferGroup::resume(const std::shared_ptr<HTTPTransfer>& transfer) {
  post([this, transfer] {
    if (!active_.count(transfer->easy)) return;
    {
      std::lock_guard guard(transfer->lock);
      if (transfer->heldOff) return;
      transfer->paused = false;
    }
    curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
  });
}

void HTTPTransferGroup::applyHold(const std::shared_ptr<HTTPTransfer>& transfer) {
  post([this, transfer] {
    if (!active_.count(transfer->easy)) return;
    bool held;
    {
      std::lock_guard guard(transfer->lock);
      held = transfer->heldOff;
      if (!held) transfer->paused = false;
    }
    // Going on redelivers what the transfer held back; the body callback
    // pauses again at once when the stream is still full.
    curl_easy_pause(transfer->easy, held ? CURLPAUSE_ALL : CURLPAUSE_CONT);
  });
}

void HTTPTransferGroup::run() {
  // The TLS library writes to sockets without asking the system not to
  // raise SIGPIPE when the peer has gone; blocked on this thread, the write
  // fails with EPIPE instead of ending the process.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  for (;;) {
    std::vector<std::function<void()>> commands;
    {
      std::lock_guard guard(lock_);
      if (stopping_) return;
      commands.swap(commands_);
    }
    for (auto& command : commands) command();
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      CURLcode result = message->data.result;
      auto it = active_.find(easy);
      curl_multi_remove_handle(multi_, easy);
      if (it == active_.end()) continue;
      auto transfer = std::move(it->second);
      active_.erase(it);
      transfer->finish(result);
    }
    closeIdleConnections();
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
}

void HTTPTransferGroup::closeIdleConnections() {
  const auto now = std::chrono::steady_clock::now();
  if (!active_.empty() || !connectionsMayBeOpen_) {
    idleSince_ = now;
    return;
  }
  if (now - idleSince_ < kIdleConnectionLifetime) return;
  // The multi handle owns the connection cache, and curl closes cached
  // connections only when a new transfer looks for one; a fresh handle
  // lets them all go at once.
  CURLM* fresh = newMultiHandle();
  CURLM* old;
  {
    std::lock_guard guard(lock_);
    old = multi_;
    multi_ = fresh;
  }
  curl_multi_cleanup(old);
  connectionsMayBeOpen_ = false;
}
