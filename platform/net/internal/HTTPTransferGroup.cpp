#include "platform/net/internal/HTTPTransferGroup.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>

#include "platform/net/NSURLError.h"

namespace {
void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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

HTTPTransfer::~HTTPTransfer() {
  if (easy) curl_easy_cleanup(easy);
  if (headerList) curl_slist_free_all(headerList);
}

void HTTPTransfer::append(const char* data, std::size_t length) {
  pieces.emplace_back(data, length);
  bufferedBytes += length;
}

std::size_t HTTPTransfer::take(std::uint8_t* into, std::size_t maxLength) {
  std::size_t taken = 0;
  while (taken < maxLength && !pieces.empty()) {
    const std::string& front = pieces.front();
    std::size_t n = std::min(maxLength - taken, front.size() - frontOffset);
    std::memcpy(into + taken, front.data() + frontOffset, n);
    taken += n;
    frontOffset += n;
    if (frontOffset == front.size()) {
      pieces.pop_front();
      frontOffset = 0;
    }
  }
  bufferedBytes -= taken;
  return taken;
}

void HTTPTransfer::announce() {
  std::function<void()> wake;
  {
    std::lock_guard guard(lock);
    if (detached) return;
    pendingNotice = true;
    wake = notify;
  }
  if (wake) wake();
}

void HTTPTransfer::finish(CURLcode code) {
  {
    std::lock_guard guard(lock);
    done = true;
    if (code != CURLE_OK) {
      error = transferError(code, errorText, url);
    } else if (!headerComplete) {
      error = transferError(CURLE_WEIRD_SERVER_REPLY, "no response header", url);
    }
  }
  announce();
}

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
  multi_ = curl_multi_init();
  thread_ = std::thread([this] { run(); });
}

HTTPTransferGroup::~HTTPTransferGroup() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  curl_multi_wakeup(multi_);
  thread_.join();
  for (auto& [easy, transfer] : active_) curl_multi_remove_handle(multi_, easy);
  active_.clear();
  curl_multi_cleanup(multi_);  // closes the cached connections
}

void HTTPTransferGroup::post(std::function<void()> command) {
  {
    std::lock_guard guard(lock_);
    commands_.push_back(std::move(command));
  }
  curl_multi_wakeup(multi_);
}

void HTTPTransferGroup::add(const std::shared_ptr<HTTPTransfer>& transfer) {
  post([this, transfer] {
    if (curl_multi_add_handle(multi_, transfer->easy) == CURLM_OK) {
      active_[transfer->easy] = transfer;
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
      transfer->paused = false;
    }
    curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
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
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
}

NSErrorPtr transferError(CURLcode code, const std::string& detail, const std::string& url) {
  std::string domain = kCFErrorDomainCFNetwork;
  long errorCode = NSURLErrorUnknown;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      errorCode = NSURLErrorCannotFindHost;
      break;
    case CURLE_COULDNT_CONNECT:
      domain = NSPOSIXErrorDomain;
      errorCode = ECONNREFUSED;
      break;
    case CURLE_OPERATION_TIMEDOUT:
      errorCode = NSURLErrorTimedOut;
      break;
    case CURLE_URL_MALFORMAT:
      errorCode = NSURLErrorBadURL;
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      errorCode = NSURLErrorUnsupportedURL;
      break;
    case CURLE_SEND_ERROR:
      domain = NSPOSIXErrorDomain;
      errorCode = EPIPE;
      break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      errorCode = NSURLErrorNetworkConnectionLost;
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      domain = NSOSStatusErrorDomain;
      errorCode = kTLSErrorCertificate;
      break;
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CLIENTCERT:
      domain = NSOSStatusErrorDomain;
      errorCode = kTLSErrorClientCertificate;
      break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
      domain = NSOSStatusErrorDomain;
      errorCode = kTLSErrorProtocol;
      break;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP3:
      errorCode = NSURLErrorBadServerResponse;
      break;
    default:
      break;
  }
  std::string description = curl_easy_strerror(code);
  if (!detail.empty()) description += ": " + detail;
  auto userInfo = NSMutableDictionary::dictionary();
  userInfo->setObjectForKey(NSStr(description), NSLocalizedDescriptionKey);
  userInfo->setObjectForKey(NSStr(url), NSURLErrorFailingURLStringErrorKey);
  return NSError::errorWithDomain(domain, errorCode, userInfo);
}
