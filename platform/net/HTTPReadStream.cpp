/*
 * Runs an HTTP request through libcurl and offers the answer as a readable stream with events.
 * open() turns the message and the settings into an easy handle and gives the transfer to a group;
 * the callbacks below then fill the transfer's buffer under its lock, and read() empties it.
 * Notices travel from the transfer through a run loop source to deliverEvent(), which calls the
 * client. A full buffer or an unscheduled stream pauses the transfer, so settings that open()
 * reads must be made before it.
 */
#include "platform/net/HTTPReadStream.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <sys/socket.h>

#include <openssl/ssl.h>

#include "platform/net/internal/CertificateStores.h"
#include "platform/net/internal/HTTPTransfer.h"
#include "platform/net/internal/HTTPTransferGroup.h"
#include "platform/net/HTTPTrustedCertificates.h"
#include "platform/foundation/RunLoopSource.h"

namespace {
// The transport's own receive buffer, at most.
constexpr long kLargestReceiveBuffer = 512L * 1024;
// The smallest receive buffer the transport takes.
constexpr long kSmallestReceiveBuffer = 1024;

HTTPTransfer& transferOf(void* userData) { return *static_cast<HTTPTransfer*>(userData); }

size_t onHeaderLine(char* data, size_t size, size_t count, void* userData) {
  auto& transfer = transferOf(userData);
  const size_t length = size * count;
  bool completed;
  // Stays 0 for a transfer without a tunnel. With one, libcurl reports the status of the proxy's
  // answer to CONNECT here, which tells the proxy's header lines from the server's.
  long connectCode = 0;
  if (transfer.tunnelled) curl_easy_getinfo(transfer.easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
  {
    std::lock_guard guard(transfer.lock);
    transfer.connectAnswered = connectCode != 0;
    completed = transfer.readHeaderLine(std::string_view(data, length));
  }
  // The notice goes out after the guard's scope has ended, as in onBody() and read().
  if (completed) transfer.announce();
  return length;
}

size_t onBody(char* data, size_t size, size_t count, void* userData) {
  auto& transfer = transferOf(userData);
  const size_t length = size * count;
  bool wasEmpty;
  {
    std::lock_guard guard(transfer.lock);
    // After close() nobody reads the bytes. Claiming them all drops them quietly, whereas a
    // smaller count would make libcurl fail the transfer with a write error.
    if (transfer.detached) return length;
    // The test looks at what already waits, not at the new bytes, so the buffer can pass highWater
    // by one delivery: with a mark of 4096 and 4000 waiting, 1000 more are taken and make 5000. On
    // a pause nothing is consumed, and libcurl delivers the same bytes again after it resumes.
    if (transfer.heldOff || transfer.buffered() >= transfer.highWater) {
      transfer.paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    wasEmpty = transfer.buffered() == 0;
    transfer.append(data, length);
  }
  // Bytes that join waiting ones need no notice: the read that leaves bytes
  // behind brings the next event.
  if (wasEmpty) transfer.announce();
  return length;
}

size_t onRequestBody(char* buffer, size_t size, size_t count, void* userData) {
  auto& transfer = transferOf(userData);
  const size_t capacity = size * count;
  {
    // A pause asked for before the transfer began does not last into it:
    // the body callback holds the upload back itself.
    std::lock_guard guard(transfer.lock);
    if (transfer.heldOff) return CURL_READFUNC_PAUSE;
  }
  if (transfer.bodyData) {
    // At the end of the body the difference is 0, and returning 0 tells libcurl that the upload is
    // complete.
    size_t n = std::min(capacity, transfer.bodyData->length() - transfer.bodyOffset);
    std::memcpy(buffer, transfer.bodyData->bytes() + transfer.bodyOffset, n);
    transfer.bodyOffset += n;
    return n;
  }
  if (!transfer.bodyStream) return 0;
  long n = transfer.bodyStream->read(reinterpret_cast<std::uint8_t*>(buffer), capacity);
  if (n < 0) {
    // errorText is also the handle's CURLOPT_ERRORBUFFER, so the reason lands where libcurl puts
    // its own messages.
    std::snprintf(transfer.errorText, sizeof transfer.errorText, "the request body could not be read");
    return CURL_READFUNC_ABORT;
  }
  return static_cast<size_t>(n);
}

// A body in memory can be sent again (curl does so when a reused
// connection turned out to be closed); a streamed one cannot.
int onSeekRequestBody(void* userData, curl_off_t offset, int origin) {
  auto& transfer = transferOf(userData);
  // An offset equal to the length is accepted: it stands at the end, and the next onRequestBody()
  // returns 0.
  if (!transfer.bodyData || origin != SEEK_SET || offset < 0 ||
      static_cast<std::size_t>(offset) > transfer.bodyData->length()) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  transfer.bodyOffset = static_cast<std::size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

int onProgress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto& transfer = transferOf(userData);
  std::lock_guard guard(transfer.lock);
  // libcurl passes the running total, so the value is replaced and not added up. A return value
  // other than 0 would abort the transfer.
  transfer.bytesSent = static_cast<std::uint64_t>(uploaded);
  return 0;
}

int onSocketCreated(void* userData, curl_socket_t socket, curlsocktype purpose) {
  if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKOPT_OK;
  int size = transferOf(userData).socketReceiveBuffer;
  // libcurl calls this between creating the socket and connecting it, which matters because TCP
  // settles its window scaling during the connection's handshake. A refused size is ignored, and
  // the connection goes on with the system's.
  if (size > 0) setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  return CURL_SOCKOPT_OK;
}

// The transport would read the whole bundle of the system's roots for
// every connection; the connection's store gets them as CertificateStores.h
// tells instead.
CURLcode onTLSContext(CURL*, void* context, void* userData) {
  // The store belongs to the SSL context, so it is filled here and not freed. An error code
  // returned from this callback ends the connection attempt.
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
  return addTrustedCertificates(store, transferOf(userData).trustedCertificatePEM) ? CURLE_OK
                                                                                   : CURLE_SSL_CACERT_BADFILE;
}

bool isHTTPScheme(const NSURLPtr& url) {
  auto scheme = url ? url->scheme() : std::nullopt;
  return scheme && (equalsIgnoringCase(*scheme, "http") || equalsIgnoringCase(*scheme, "https"));
}

bool isSecureURL(const NSURLPtr& url) {
  auto scheme = url ? url->scheme() : std::nullopt;
  return scheme && equalsIgnoringCase(*scheme, "https");
}

// The transport meets the proxy's challenge to CONNECT itself, so that a
// handshake of several steps stays on the tunnel's connection.
void applyTunnelCredentials(CURL* easy, const HTTPTunnelCredentials& credentials) {
  unsigned long scheme = CURLAUTH_BASIC;
  std::string username = credentials.username;
  if (equalsIgnoringCase(credentials.scheme, "Digest")) {
    scheme = CURLAUTH_DIGEST;
  } else if (equalsIgnoringCase(credentials.scheme, "NTLM")) {
    scheme = CURLAUTH_NTLM;
    // The domain travels inside the user name: domain CORP and user ann give CORP\ann.
    if (!credentials.domain.empty()) username = credentials.domain + "\\" + username;
  }
  curl_easy_setopt(easy, CURLOPT_PROXYAUTH, scheme);
  curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, username.c_str());
  curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, credentials.password.c_str());
}

std::optional<curl_off_t> declaredLength(const HTTPMessage& request) {
  auto text = request.headerFieldValue("Content-Length");
  // Empty text is caught here because strtoll would read it as 0 and leave end on the terminator,
  // like a real "0". Of the rest, "42" gives 42, while "42 bytes" and "-1" give nothing, and
  // open() then treats the length as unknown.
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  long long value = std::strtoll(text->c_str(), &end, 10);
  if (*end != '\0' || value < 0) return std::nullopt;
  return value;
}
}  // namespace

std::shared_ptr<HTTPReadStream> HTTPReadStream::streamForHTTPRequest(const std::shared_ptr<HTTPMessage>& request) {
  // open() uses the request and its URL without testing them again; this check is what allows
  // that.
  if (!request || !request->isRequest() || !isHTTPScheme(request->requestURL())) return nullptr;
  std::shared_ptr<HTTPReadStream> stream(new HTTPReadStream());
  stream->request_ = request;
  return stream;
}

std::shared_ptr<HTTPReadStream> HTTPReadStream::streamForStreamedHTTPRequest(
    const std::shared_ptr<HTTPMessage>& request, std::shared_ptr<NSInputStream> body) {
  auto stream = streamForHTTPRequest(request);
  // The stream is only kept here. open() opens it, and close() closes it.
  if (stream) stream->bodyStream_ = std::move(body);
  return stream;
}

HTTPReadStream::~HTTPReadStream() { close(); }

void HTTPReadStream::setTLSSettings(const HTTPStreamTLSSettings& settings) { tls_ = settings; }

void HTTPReadStream::setHTTPProxy(const std::string& host, int port) {
  // Both proxy setters write the same two fields, so the later call wins. httpProxy_ lets open()
  // recognise an https request that needs a CONNECT tunnel.
  proxy_ = "http://" + host + ":" + std::to_string(port);
  httpProxy_ = true;
}

void HTTPReadStream::setSOCKSProxy(const std::string& host, int port) {
  // With the "socks5h" scheme libcurl leaves resolving the server's name to the proxy; "socks5"
  // would resolve it locally.
  proxy_ = "socks5h://" + host + ":" + std::to_string(port);
  httpProxy_ = false;
}

void HTTPReadStream::setReceiveLimit(std::size_t bytes) {
  // A limit of 0 would make onBody() pause even on an empty buffer, with nothing to read that
  // could end the pause.
  bytes = std::max<std::size_t>(bytes, 1);
  receiveLimit_ = bytes;
  // Before open() the limit is only remembered. Later calls move the two marks, but the socket's
  // buffer keeps the size chosen in open().
  if (!transfer_) return;
  bool resume;
  {
    std::lock_guard guard(transfer_->lock);
    transfer_->highWater = bytes;
    transfer_->lowWater = bytes / 2;
    // A raised limit can free a paused transfer at once: with 3000 bytes waiting, a new limit of
    // 8000 puts lowWater at 4000, and the transfer resumes.
    resume = transfer_->paused && transfer_->buffered() < transfer_->lowWater;
  }
  if (auto group = this->group(); resume && group) group->resume(transfer_);
}

void HTTPReadStream::setAttemptPersistentConnection(bool attempt) { persistent_ = attempt; }

void HTTPReadStream::setPersistentConnectionID(std::optional<long> connectionID) { connectionID_ = connectionID; }

bool HTTPReadStream::setClient(unsigned events, Client client) {
  std::lock_guard guard(clientLock_);
  // Either an empty mask or an empty client unregisters, so the two fields are cleared together.
  if (events == 0 || !client) {
    clientEvents_ = 0;
    client_ = nullptr;
  } else {
    clientEvents_ = events;
    client_ = std::move(client);
  }
  return true;
}

std::shared_ptr<HTTPTransferGroup> HTTPReadStream::group() const {
  // Hands out a copy, so the caller can use the group without holding the lock, even if close()
  // takes group_ away meanwhile. Don't call this with the transfer's lock held:
  // scheduleInRunLoop() takes attachmentLock_ first and the transfer's lock second, and the
  // opposite order could deadlock.
  std::lock_guard guard(attachmentLock_);
  return group_;
}

void HTTPReadStream::scheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode) {
  if (!runLoop) return;
  std::lock_guard attachment(attachmentLock_);
  // close() sets closed_ before it takes attachmentLock_. Testing it under that lock means that
  // either this call sees the stream closed, or close() finds the source made here and invalidates
  // it.
  if (closed_) return;
  // The stream has one source, tied to one run loop; scheduling in another loop gives up the old
  // source and makes a new one below.
  if (source_ && sourceLoop_.lock() != runLoop) {
    source_->invalidate();
    source_.reset();
  }
  if (!source_) {
    // The stream owns the source, so a strong reference in the handler would form a cycle and keep
    // both alive.
    std::weak_ptr<HTTPReadStream> weakSelf = self<HTTPReadStream>();
    source_ = RunLoopSource::signalledSource([weakSelf] {
      if (auto stream = weakSelf.lock()) stream->deliverEvent();
    });
    sourceLoop_ = runLoop;
    // Before open() there is no transfer to connect; open() installs the same kind of notify
    // itself when it finds source_ set.
    if (transfer_) {
      std::weak_ptr<RunLoopSource> weakSource = source_;
      std::lock_guard guard(transfer_->lock);
      transfer_->notify = [weakSource] {
        if (auto source = weakSource.lock()) source->signal();
      };
    }
  }
  runLoop->addSource(source_, mode);
  scheduledModes_.insert(mode);
  // Undoes the hold that removeFromRunLoop() set. The flag changes under the transfer's lock,
  // where the callbacks read it, and the group is told only after that lock is released.
  if (heldOff_) {
    heldOff_ = false;
    if (transfer_) {
      {
        std::lock_guard guard(transfer_->lock);
        transfer_->heldOff = false;
      }
      if (group_) group_->applyHold(transfer_);
    }
  }
  // News that came while the stream was not scheduled.
  if (transfer_) {
    std::lock_guard guard(transfer_->lock);
    if (transfer_->pendingNotice) source_->signal();
  }
}

void HTTPReadStream::removeFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode) {
  std::lock_guard attachment(attachmentLock_);
  if (!source_ || !runLoop || sourceLoop_.lock() != runLoop) return;
  runLoop->removeSource(source_, mode);
  scheduledModes_.erase(mode);
  // Only losing the last mode holds the transfer back; with one of two modes left, events can
  // still be delivered. The source is kept for a later scheduling in the same loop.
  if (!scheduledModes_.empty() || heldOff_ || closed_) return;
  heldOff_ = true;
  if (transfer_) {
    {
      std::lock_guard guard(transfer_->lock);
      transfer_->heldOff = true;
    }
    if (group_) group_->applyHold(transfer_);
  }
}

bool HTTPReadStream::open() {
  // A stream opens once: a second call, or one after close(), returns false and changes nothing.
  if (opened_ || closed_) return false;
  opened_ = true;
  auto transfer = std::make_shared<HTTPTransfer>();
  // A user name and password written in the URL are credentials for a
  // challenge (the message's owner applies them), never something the
  // transport sends on its own before one comes.
  transfer->url = request_->requestURL()->absoluteStringWithoutUserInfo();
  long receiveBuffer = kLargestReceiveBuffer;
  if (receiveLimit_) {
    transfer->highWater = *receiveLimit_;
    transfer->lowWater = *receiveLimit_ / 2;
    // A limit of 100 gives a buffer of 1024 bytes and one of 1 MiB gives 512 KiB; the marks above
    // keep the limit itself.
    receiveBuffer = std::clamp(static_cast<long>(*receiveLimit_), kSmallestReceiveBuffer, kLargestReceiveBuffer);
    transfer->socketReceiveBuffer = static_cast<int>(receiveBuffer);
  }
  {
    std::lock_guard attachment(attachmentLock_);
    // The transfer is still known to this call alone, so its fields are set without its lock. The
    // attachment lock guards heldOff_ and source_, the stream's side.
    transfer->heldOff = heldOff_;
    if (source_) {
      std::weak_ptr<RunLoopSource> weakSource = source_;
      transfer->notify = [weakSource] {
        if (auto source = weakSource.lock()) source->signal();
      };
    }
  }
  CURL* easy = curl_easy_init();
  transfer->easy = easy;
  // The callbacks get a bare pointer that owns nothing, so the transfer must outlive the easy
  // handle's activity.
  void* userData = transfer.get();
  curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which do not mix with several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
  // A redirect arrives as an ordinary response, and the stream's client decides whether to follow
  // it.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // A compressed body reaches the client still compressed, as its Content-Encoding says; chunked
  // framing, by contrast, is taken off by the next option.
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(easy, CURLOPT_HTTP_TRANSFER_DECODING, 1L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, receiveBuffer);
  if (receiveLimit_) {
    // The system's receive buffer grows to megabytes on its own; a small
    // one makes the sender wait for the client's reads.
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, onSocketCreated);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, userData);
  }
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, request_->version() == kHTTPVersion1_0 ? CURL_HTTP_VERSION_1_0
                                                                                      : CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, userData);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, userData);
  // Without this, libcurl does not call the progress function, and requestBytesWrittenCount()
  // would stay where it began.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, userData);
  // No proxy unless one was set: the environment's proxy variables do not
  // apply to the streams.
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy_.c_str());
  // The first option keeps the transfer off an existing connection, the second closes its own
  // afterwards; both are needed for a connection used once.
  if (!persistent_) {
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  }

  // TLS.
  bool verifyChain = tls_.validatesCertificateChain && !tls_.allowsAnyRoot && !tls_.allowsExpiredCertificates;
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, verifyChain ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, tls_.checksPeerName && verifyChain ? 2L : 0L);
  if (!tls_.clientCertificateFile.empty()) curl_easy_setopt(easy, CURLOPT_SSLCERT, tls_.clientCertificateFile.c_str());
  if (!tls_.clientKeyFile.empty()) curl_easy_setopt(easy, CURLOPT_SSLKEY, tls_.clientKeyFile.c_str());
  if (verifyChain) {
    // Must be stored before the transfer starts, because onTLSContext() reads it during the
    // connection's setup.
    if (auto host = request_->requestURL()->host()) transfer->trustedCertificatePEM = HTTPTrustedCertificateForHost(*host);
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    // A cached store of the transport's own would take the place of the
    // connection's, which holds the host's trusted certificate.
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, onTLSContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, userData);
  }

  // Method and body.
  const std::string& method = request_->requestMethod();
  // An empty body counts for POST alone: a POST with empty data goes through the upload path with
  // length 0, while a PUT with empty data is sent as a request without a body.
  bool hasBody = bodyStream_ || (request_->body() && (request_->body()->length() > 0 || method == "POST"));
  // Tested before the body, so a HEAD request sends none. NOBODY also tells libcurl not to wait
  // for the content that the response's Content-Length describes, which a mere change of the
  // method's name would not.
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (hasBody) {
    // The POST machinery carries the body for other methods too; CURLOPT_CUSTOMREQUEST below then
    // replaces just the word on the request line, PUT for instance.
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, onRequestBody);
    curl_easy_setopt(easy, CURLOPT_READDATA, userData);
    curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, onSeekRequestBody);
    curl_easy_setopt(easy, CURLOPT_SEEKDATA, userData);
    // To libcurl -1 means an unknown size, which it sends in chunks over HTTP/1.1. It remains for
    // a streamed body without a usable Content-Length.
    curl_off_t length = -1;
    if (bodyStream_) {
      transfer->bodyStream = bodyStream_;
      bodyStream_->open();
      length = declaredLength(*request_).value_or(-1);
    } else {
      transfer->bodyData = request_->body();
      length = static_cast<curl_off_t>(request_->body()->length());
    }
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, length);
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  // Header fields exactly as the message has them; the transport adds none
  // of its own beyond Host, Accept and what the body needs. The proxy's
  // credentials go to the proxy alone: on CONNECT for a tunnel, never
  // through it to the server.
  curl_slist* list = nullptr;
  curl_slist* proxyList = nullptr;
  for (const auto& [name, value] : request_->headerFields().fields()) {
    // libcurl reads "Name;" as a field to send with an empty value, whereas "Name:" would mean
    // removing the field.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    if (equalsIgnoringCase(name, "Proxy-Authorization")) {
      // With tunnel credentials set, libcurl writes this field itself while answering the
      // challenge, so the message's own line is left out.
      if (!request_->proxyTunnelCredentials()) proxyList = curl_slist_append(proxyList, line.c_str());
    } else {
      list = curl_slist_append(list, line.c_str());
    }
  }
  // libcurl does not copy the lists it is given, so the transfer keeps both pointers for as long
  // as the handle uses them.
  transfer->proxyHeaderList = proxyList;
  curl_easy_setopt(easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
  curl_easy_setopt(easy, CURLOPT_PROXYHEADER, proxyList);
  if (httpProxy_ && isSecureURL(request_->requestURL())) {
    transfer->tunnelled = true;
    if (const auto& credentials = request_->proxyTunnelCredentials()) applyTunnelCredentials(easy, *credentials);
  }
  // A name with nothing after the colon suppresses a field that libcurl would add: here "Expect:
  // 100-continue" on larger uploads, and below the form content type it gives a POST.
  if (!request_->headerFieldValue("Expect")) list = curl_slist_append(list, "Expect:");
  if (hasBody && !request_->headerFieldValue("Content-Type")) list = curl_slist_append(list, "Content-Type:");
  transfer->headerList = list;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

  transfer_ = transfer;
  auto group = HTTPTransferGroup::groupFor(persistent_, connectionID_);
  {
    std::lock_guard attachment(attachmentLock_);
    group_ = group;
  }
  // From here on the callbacks may run, so the options, lists and fields they use must be in place
  // before this call.
  group->add(transfer_);
  return true;
}

void HTTPReadStream::close() {
  // The exchange lets one call through, so the destructor can close a stream that its owner has
  // already closed.
  if (closed_.exchange(true)) return;
  std::shared_ptr<RunLoopSource> source;
  std::shared_ptr<HTTPTransferGroup> group;
  {
    std::lock_guard attachment(attachmentLock_);
    // Both are moved out under the lock and used after its release, so neither the source nor the
    // group is called with it held.
    source = std::move(source_);
    group = std::move(group_);
  }
  if (source) source->invalidate();
  if (transfer_) {
    {
      std::lock_guard guard(transfer_->lock);
      // Set before the transfer leaves its group: a callback still running then drops its bytes
      // and has no source to signal.
      transfer_->detached = true;
      transfer_->notify = nullptr;
    }
    if (group) group->remove(transfer_);
  }
  if (bodyStream_) bodyStream_->close();
}

NSStreamStatus HTTPReadStream::streamStatus() const {
  if (closed_) return NSStreamStatusClosed;
  if (!opened_) return NSStreamStatusNotOpen;
  std::lock_guard guard(transfer_->lock);
  // Waiting bytes hide the end and even an error: with 10 bytes left of a failed transfer the
  // status is open, and the error shows once they are read. streamError() keeps the same order.
  if (transfer_->buffered() > 0) return NSStreamStatusOpen;
  if (transfer_->done) return transfer_->error ? NSStreamStatusError : NSStreamStatusAtEnd;
  return transfer_->headerComplete ? NSStreamStatusOpen : NSStreamStatusOpening;
}

NSErrorPtr HTTPReadStream::streamError() const {
  if (!transfer_) return nullptr;
  std::lock_guard guard(transfer_->lock);
  return transfer_->buffered() > 0 ? nullptr : transfer_->error;
}

bool HTTPReadStream::failedOnReusedConnectionBeforeAnswer() const {
  if (!transfer_) return false;
  std::lock_guard guard(transfer_->lock);
  // Tells a failure on a kept connection before any answer from other errors, since a server may
  // close an idle connection just as a request is sent on it.
  return transfer_->error && transfer_->reusedConnection && !transfer_->answerBegan;
}

bool HTTPReadStream::hasBytesAvailable() const {
  if (!transfer_ || closed_) return false;
  std::lock_guard guard(transfer_->lock);
  return transfer_->buffered() > 0;
}

long HTTPReadStream::read(std::uint8_t* buffer, std::size_t maxLength) {
  if (!transfer_ || closed_) return -1;
  bool resume = false;
  bool more = false;
  long count = 0;
  {
    std::lock_guard guard(transfer_->lock);
    std::size_t waiting = transfer_->buffered();
    // 0 stands both for "nothing yet" and for the end; streamStatus() tells them apart. Bytes
    // received before an error are still handed out before -1 is.
    if (waiting == 0) return transfer_->error ? -1 : 0;
    count = static_cast<long>(transfer_->take(buffer, maxLength));
    // The gap between the marks avoids a pause and resume on small reads: with a limit of 4096, a
    // paused transfer resumes only when fewer than 2048 bytes wait.
    resume = transfer_->paused && transfer_->buffered() < transfer_->lowWater;
    // done counts as news as well, so the read that takes the last bytes leads to the end or error
    // event.
    more = transfer_->buffered() > 0 || transfer_->done;
  }
  if (auto group = this->group(); resume && group) group->resume(transfer_);
  if (more) transfer_->announce();
  return count;
}

std::shared_ptr<HTTPMessage> HTTPReadStream::responseHeader() const {
  if (!transfer_) return nullptr;
  std::lock_guard guard(transfer_->lock);
  // Until the header is complete the caller gets null, not a half-filled message.
  return transfer_->headerComplete ? transfer_->response : nullptr;
}

std::uint64_t HTTPReadStream::requestBytesWrittenCount() const {
  if (!transfer_) return 0;
  std::lock_guard guard(transfer_->lock);
  return transfer_->bytesSent;
}

void HTTPReadStream::deliverEvent() {
  if (closed_ || !transfer_) return;
  // The client may drop its last reference to the stream inside the callback; this one keeps the
  // object alive until the method returns.
  auto keepAlive = self<HTTPReadStream>();
  Event event;
  {
    std::lock_guard guard(transfer_->lock);
    if (!transfer_->pendingNotice) return;
    // Cleared before the client runs, so news that arrives during the callback sets it again and
    // is seen at the end of this method.
    transfer_->pendingNotice = false;
    // The first event after the header comes even with no bytes waiting, so the client can look at
    // responseHeader(); a read() may then return 0. Later ones need waiting bytes.
    if (transfer_->headerComplete && (transfer_->buffered() > 0 || !transfer_->headerEventSent)) {
      transfer_->headerEventSent = true;
      event = HasBytesAvailable;
    } else if (transfer_->buffered() == 0 && transfer_->done && !transfer_->endEventSent) {
      transfer_->endEventSent = true;
      event = transfer_->error ? ErrorOccurred : EndEncountered;
    } else {
      return;
    }
    // The end came with the header (an empty body): announce it next.
    if (event == HasBytesAvailable && transfer_->buffered() == 0 && transfer_->done) transfer_->pendingNotice = true;
  }
  Client client;
  {
    std::lock_guard guard(clientLock_);
    // The copy lets the client run with no lock held, so it can call read(), setClient() or
    // close(). An event outside its mask is used up all the same.
    if (clientEvents_ & event) client = client_;
  }
  if (client) client(*this, event);
  std::shared_ptr<RunLoopSource> source;
  {
    std::lock_guard attachment(attachmentLock_);
    source = source_;
  }
  // The client may have closed the stream, which takes the source away; otherwise the next signal
  // brings a further event, since one run delivers at most one.
  if (!source) return;
  std::lock_guard guard(transfer_->lock);
  if (transfer_->pendingNotice) source->signal();
}
