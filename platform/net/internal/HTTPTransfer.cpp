/*
 * Collects what curl delivers for one HTTP exchange and turns its end into a response or an error
 * for the read stream. Header lines pass through readHeaderLine until the final header is
 * complete; body bytes go in through append and out through take. finish settles the outcome and
 * then calls announce, which wakes the stream. These last two take `lock` themselves, while the
 * first three rely on the caller holding it.
 */
#include "platform/net/internal/HTTPTransfer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstring>

#include "platform/net/NSURLError.h"

namespace {
constexpr int kProxyChallengeStatus = 407;

// The two ends are trimmed differently: the back also loses the CR and LF of the line end. A bare
// line end therefore becomes empty, which readHeaderLine takes as the end of a header block.
std::string_view trimHeaderText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}
}  // namespace

// The handle goes first because curl keeps pointers to the header lists rather than copies. The
// handle must have left its multi handle by now; the group sees to that by holding a shared
// pointer to each transfer until it has removed the handle.
HTTPTransfer::~HTTPTransfer() {
  if (easy) curl_easy_cleanup(easy);
  if (headerList) curl_slist_free_all(headerList);
  if (proxyHeaderList) curl_slist_free_all(proxyHeaderList);
}

bool HTTPTransfer::readHeaderLine(std::string_view received) {
  if (headerComplete) return false;  // trailers after a chunked body
  answerBegan = true;
  std::string_view line = trimHeaderText(received);
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim (1xx) response ends here.
    fields.clear();
    // For "HTTP/1.1 404 Not Found" the version is "HTTP/1.1" and atoi stops after 404. A line
    // without a space is all version and gets status 0.
    statusLine = std::string(line);
    auto space = line.find(' ');
    version = std::string(line.substr(0, space));
    statusCode = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1)).c_str());
  } else if (line.empty()) {
    // While the tunnel is not open, each final block counts as the proxy's. A 407 followed by a
    // 200 first stores a refusal, then drops it and opens the tunnel, so the next block is read as
    // the server's.
    if (connectAnswered && !tunnelOpen && statusCode >= 200) {
      // The proxy's answer to CONNECT; the transport may try again on the
      // same connection (a handshake) before the server's response comes.
      tunnelOpen = statusCode < 300;
      // Only the proxy's challenge is answered as a response; another
      // refusal is the connection's failure, not the server's answer.
      tunnelRefusal.reset();
      if (statusCode == kProxyChallengeStatus) {
        tunnelRefusal = HTTPMessage::responseMessage(statusCode, statusLine, version, fields);
      }
      // The proxy's fields and status must not leak into the server's response. Returning false
      // keeps the caller waiting for that response.
      fields.clear();
      statusCode = 0;
      return false;
    }
    // A 1xx block falls through without completing the header, and the next status line clears its
    // fields. Status 0, where no code could be read, is accepted as final.
    if (statusCode >= 200 || statusCode == 0) {
      response = HTTPMessage::responseMessage(statusCode, statusLine, version, fields);
      headerComplete = true;
      return true;
    }
  } else if (received.front() == ' ' || received.front() == '\t') {
    // A folded line continues the previous field.
    if (!fields.empty()) {
      auto [name, value] = fields.fields().back();
      fields.set(name, value + " " + std::string(line));
    }
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    // Only the first colon separates name from value, so a value may hold colons itself. A line
    // without one is ignored.
    fields.add(trimHeaderText(line.substr(0, colon)), trimHeaderText(line.substr(colon + 1)));
  }
  return false;
}

// Each delivery stays a piece of its own, so bytes already queued are never moved. bufferedBytes
// must grow here by exactly what take later subtracts.
void HTTPTransfer::append(const char* data, std::size_t length) {
  answerBegan = true;
  pieces.emplace_back(data, length);
  bufferedBytes += length;
}

// Copies across piece boundaries. With pieces of 5 and 8 bytes and room for 10, it takes the first
// whole and 5 bytes of the second, leaving frontOffset at 5 and bufferedBytes down from 13 to 3. A
// result of 0 does not mean the body has ended; `done` tells that.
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
    // The callback is copied under the lock but called outside it, since it may want the same
    // non-recursive lock. A stream that detaches in between can therefore still get this one call.
    wake = notify;
  }
  if (wake) wake();
}

// Runs on the transfer thread, also when the handle could not be added to the group. A transfer
// that fails after its header keeps its response and gets an error besides.
void HTTPTransfer::finish(CURLcode code) {
  // No new connection was made for the exchange: it took over a kept one.
  long connectionsMade = 1;
  if (easy) curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connectionsMade);
  {
    std::lock_guard guard(lock);
    done = true;
    reusedConnection = connectionsMade == 0;
    // This comes before the check of the code because curl may also report a refused tunnel as a
    // failure, which would otherwise hide the proxy's answer.
    if (!headerComplete && tunnelRefusal) {
      // The proxy would not open the tunnel: its answer is the response,
      // so that a challenge reaches the client like any other.
      response = tunnelRefusal;
      headerComplete = true;
    } else if (code != CURLE_OK) {
      error = transferError(code, errorText, url);
    } else if (!headerComplete) {
      error = transferError(CURLE_WEIRD_SERVER_REPLY, "no response header", url);
    }
  }
  // The guard's scope has to end first, as announce takes the same lock.
  announce();
}

// Codes without a case, such as the CURLE_FAILED_INIT of a handle that could not be added, stay
// NSURLErrorUnknown in the CFNetwork domain. Connect and send failures move to the POSIX domain
// and TLS failures to the OSStatus domain, so the number means nothing without its domain.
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
      // curl has one code for every failed connect, so they all appear as a refused connection.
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
