#include "platform/net/internal/HTTPTransfer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/net/NSURLError.h"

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
