/*
 * Serves scripted HTTP answers on the loopback address, plain or over TLS with a certificate made
 * at start. Each connection gets a worker that runs serve(): it wraps the socket in a Connection,
 * reads requests through a RequestReader, records each one, picks a handler by path and writes the
 * answer the handler describes, faults included. Routes, the fallback and the recorded requests
 * are shared between workers under one lock. Long waits watch the stopping flag, so destroying the
 * server is not held up by a scripted pause.
 */
#include "tools/adserver/LoopbackHTTPServer.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

#include "tools/adserver/AdServerText.h"

namespace {

void addExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is both issuer and subject here, as it signs itself.
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  if (X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value)) {
    // This adds a copy, at the end of the list, so the original still has to be freed.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
  }
}

std::string certificateAsPEM(X509* certificate) {
  BIO* memory = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(memory, certificate);
  char* data = nullptr;
  long length = BIO_get_mem_data(memory, &data);
  // The data belongs to the memory BIO, so it is copied before the BIO is freed.
  std::string pem(data, static_cast<std::size_t>(length));
  BIO_free(memory);
  return pem;
}

// A self-signed certificate for 127.0.0.1 with a fresh EC key. It names the
// address as a subject alternative name too, so a client that trusts this
// one certificate can check the host as usual.
SSL_CTX* makeTLSContext(std::string& certificatePEM) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  // The field counts from zero: 2 means version 3, the one that allows extensions.
  X509_set_version(certificate, 2);
  // The mask keeps the random serial number within 31 bits and never negative.
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), static_cast<long>(std::random_device{}() & 0x7fffffff));
  // Valid from an hour ago, so a client whose clock runs a little behind still accepts it, and for
  // seven days ahead.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  addExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  addExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
  // The signature covers all that was set above, so any new field or extension must be added
  // before this line.
  X509_sign(certificate, key, EVP_sha256());
  certificatePEM = certificateAsPEM(certificate);
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(context, certificate);
  SSL_CTX_use_PrivateKey(context, key);
  // The context holds its own references to the certificate and the key, so both can be released
  // here.
  X509_free(certificate);
  EVP_PKEY_free(key);
  return context;
}

// One accepted connection, plain or TLS.
class Connection {
 public:
  // A null context means a plain connection. The TLS handshake runs here, on the connection's own
  // worker, so a slow client does not delay the others; callers must check failed() before
  // reading. The descriptor stays owned by the acceptor.
  Connection(int fd, SSL_CTX* context) : fd_(fd) {
    if (!context) return;
    ssl_ = SSL_new(context);
    SSL_set_fd(ssl_, fd);
    if (SSL_accept(ssl_) != 1) failed_ = true;
  }
  ~Connection() {
    if (ssl_) {
      // OpenSSL does not allow a shutdown after a failed handshake, so it is skipped then.
      if (!failed_) SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
  }
  bool failed() const { return failed_; }
  long read(char* buffer, std::size_t size) {
    if (ssl_) return SSL_read(ssl_, buffer, static_cast<int>(size));
    return ::recv(fd_, buffer, size, 0);
  }
  bool write(const std::string& data) {
    std::size_t sent = 0;
    // One call may take only part of the data, so this goes on until everything is sent or the
    // connection fails.
    while (sent < data.size()) {
      long n = ssl_ ? SSL_write(ssl_, data.data() + sent, static_cast<int>(data.size() - sent))
                    : ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
  bool failed_ = false;
};

// Reads requests off a connection, keeping what follows one request.
class RequestReader {
 public:
  explicit RequestReader(Connection& connection) : connection_(connection) {}

  bool next(LoopbackHTTPServer::Request& request) {
    std::size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return false;
    }
    std::string head = buffer_.substr(0, end);
    // Bytes after the blank line stay in the buffer: they are the body or the start of the next
    // request.
    buffer_.erase(0, end + 4);
    std::size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // The target is what lies between the first and last space: "GET /a HTTP/1.1" gives "GET",
    // "/a" and "HTTP/1.1". A line with fewer than two spaces ends the connection.
    std::size_t first = requestLine.find(' '), last = requestLine.rfind(' ');
    if (first == std::string::npos || last == first) return false;
    request.method = requestLine.substr(0, first);
    request.target = requestLine.substr(first + 1, last - first - 1);
    request.version = requestLine.substr(last + 1);
    std::string path = request.target;
    if (auto scheme = path.find("://"); scheme != std::string::npos) {
      auto slash = path.find('/', scheme + 3);
      path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    request.path = path.substr(0, path.find('?'));
    std::size_t position = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (position < head.size()) {
      std::size_t next = head.find("\r\n", position);
      if (next == std::string::npos) next = head.size();
      std::string line = head.substr(position, next - position);
      if (auto colon = line.find(':'); colon != std::string::npos) {
        // Names are stored in lower case, so lookups must use lower case too; a repeated field
        // keeps its last value.
        request.headers[asciiLowercase(trimmedWhitespace(line.substr(0, colon)))] = trimmedWhitespace(line.substr(colon + 1));
      }
      position = next + 2;
    }
    if (auto length = request.headers.find("content-length"); length != request.headers.end()) {
      return readExactly(std::stoull(length->second), request.body);
    }
    if (auto coding = request.headers.find("transfer-encoding");
        coding != request.headers.end() && asciiLowercase(coding->second) == "chunked") {
      return readChunked(request.body);
    }
    return true;
  }

 private:
  bool fill() {
    char chunk[16384];
    long n = connection_.read(chunk, sizeof chunk);
    // The end of the stream and an error are treated alike: no further request can be read.
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  bool readExactly(std::size_t count, std::string& into) {
    while (buffer_.size() < count) {
      if (!fill()) return false;
    }
    // Appends, so readChunked() can gather its chunks in one string.
    into.append(buffer_, 0, count);
    buffer_.erase(0, count);
    return true;
  }
  bool readLine(std::string& line) {
    std::size_t end;
    while ((end = buffer_.find("\r\n")) == std::string::npos) {
      if (!fill()) return false;
    }
    line = buffer_.substr(0, end);
    buffer_.erase(0, end + 2);
    return true;
  }
  bool readChunked(std::string& into) {
    for (;;) {
      std::string sizeLine;
      if (!readLine(sizeLine)) return false;
      // The size is hexadecimal and parsing stops at the first other character: "1a;x" means 26
      // bytes.
      std::size_t size = std::stoull(sizeLine, nullptr, 16);
      if (size == 0) {
        std::string trailer;
        // Trailer lines are read and dropped up to the empty line, so the next request starts at
        // the right byte.
        do {
          if (!readLine(trailer)) return false;
        } while (!trailer.empty());
        return true;
      }
      std::string crlf;
      // Each chunk's data is followed by a line end that is not part of the body.
      if (!readExactly(size, into) || !readLine(crlf)) return false;
    }
  }

  Connection& connection_;
  std::string buffer_;
};

bool hasHeader(const LoopbackHTTPServer::Response& response, const std::string& name) {
  return std::any_of(response.headers.begin(), response.headers.end(),
                     [&](const auto& field) { return asciiLowercase(field.first) == asciiLowercase(name); });
}

bool wantsClose(const LoopbackHTTPServer::Request& request) {
  auto connection = request.headers.find("connection");
  std::string value = connection == request.headers.end() ? "" : asciiLowercase(connection->second);
  // HTTP/1.0 closes unless the client asks to keep the connection; later versions keep it unless
  // asked to close.
  return value == "close" || (request.version == "HTTP/1.0" && value != "keep-alive");
}

}  // namespace

LoopbackHTTPServer::Response LoopbackHTTPServer::Response::text(std::string body, std::string contentType) {
  Response response;
  response.headers.emplace_back("Content-Type", std::move(contentType));
  response.pieces.push_back(std::move(body));
  return response;
}

std::string LoopbackHTTPServer::Response::body() const {
  std::string all;
  for (const auto& piece : pieces) all += piece;
  return all;
}

LoopbackHTTPServer::LoopbackHTTPServer(Security security) : security_(security) {
  // TLS writes go through the socket without MSG_NOSIGNAL: a client that
  // hung up (as one refusing the certificate does) must not end the tests.
  std::signal(SIGPIPE, SIG_IGN);
  if (security_ == Security::TLS) tlsContext_ = makeTLSContext(certificatePEM_);
  // Comes last because a client may connect at once, and the workers use the TLS context.
  acceptor_.emplace([this](int fd, int number) { serve(fd, number); });
}

LoopbackHTTPServer::~LoopbackHTTPServer() {
  // The workers use the routes, the records and the TLS context.
  acceptor_->stop();
  if (tlsContext_) SSL_CTX_free(static_cast<SSL_CTX*>(tlsContext_));
}

// Handlers may be added or replaced while the server runs. The path must match exactly and has no
// query.
void LoopbackHTTPServer::route(const std::string& path, Handler handler) {
  std::lock_guard guard(lock_);
  routes_[path] = std::move(handler);
}

void LoopbackHTTPServer::setFallback(Handler handler) {
  std::lock_guard guard(lock_);
  fallback_ = std::move(handler);
}

std::string LoopbackHTTPServer::url(const std::string& path) const {
  return std::string(security_ == Security::TLS ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) + path;
}

std::vector<LoopbackHTTPServer::Request> LoopbackHTTPServer::requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

// True when the full pause has passed, false when the server began to stop meanwhile.
bool LoopbackHTTPServer::waitUnlessStopping(int milliseconds) const {
  // In steps, so a server being destroyed does not wait out the pause.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!stopping() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !stopping();
}

void LoopbackHTTPServer::waitForHangUp(int fd) const {
  while (!stopping()) {
    pollfd watched{fd, POLLIN | POLLRDHUP, 0};
    // Wakes every 50 ms to look at the stopping flag. New input from the client ends the wait as
    // well as a hang-up.
    if (::poll(&watched, 1, 50) > 0) return;
  }
}

void LoopbackHTTPServer::requireClientCertificate() {
  if (!tlsContext_) return;
  // A client without a certificate fails the handshake, while the callback accepts whichever
  // certificate is presented. Each connection takes its settings from the context when it is made,
  // so call this before the client connects.
  SSL_CTX_set_verify(static_cast<SSL_CTX*>(tlsContext_), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                     [](int, X509_STORE_CTX*) { return 1; });
}

void LoopbackHTTPServer::serve(int fd, int number) {
  // TLS writes to a client that has gone would raise SIGPIPE.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  ++open_;
  {
    Connection connection(fd, static_cast<SSL_CTX*>(tlsContext_));
    RequestReader reader(connection);
    Request request;
    while (!connection.failed() && !stopping() && reader.next(request)) {
      request.connection = number;
      Handler handler;
      {
        std::lock_guard guard(lock_);
        // Recorded before the handler runs, so requests that are delayed, dropped or never
        // answered are counted too.
        requests_.push_back(request);
        auto it = routes_.find(request.path);
        // Copied so that it runs without the lock: handlers may then call requests(), and several
        // workers may be inside one handler at the same time.
        handler = it != routes_.end() ? it->second : fallback_;
      }
      Response response = handler ? handler(request) : Response::text("not found");
      if (!handler) {
        response.status = 404;
        response.reason = "Not Found";
      }
      if (response.delayMs > 0 && !waitUnlessStopping(response.delayMs)) break;
      if (response.dropConnection) break;
      if (response.neverAnswer) {
        // Holds the connection open and silent until the server stops.
        while (waitUnlessStopping(50)) {
        }
        break;
      }
      std::string body = response.body();
      // These answers end with their headers, so any body the handler supplied is not sent.
      bool bodyless = request.method == "HEAD" || response.status == 204 || response.status == 304 ||
                      response.status / 100 == 1;
      // Without a length, or with a body cut short, only closing the connection can show the
      // client where the data ends.
      bool close = response.closeAfter || wantsClose(request) || response.omitContentLength || response.cutShortBy > 0;
      std::string head = response.version + " " + std::to_string(response.status) + " " + response.reason + "\r\n";
      for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
      if (response.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
      } else if (!response.omitContentLength && response.status != 204 && response.status != 304 &&
                 !hasHeader(response, "Content-Length")) {
        // The full size is announced even when the body will be cut: a body of 10 bytes cut by 4
        // says 10 and sends 6.
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
      }
      if (close && !hasHeader(response, "Connection")) head += "Connection: close\r\n";
      head += "\r\n";
      bool ok = connection.write(head);
      // Cutting by more than the body holds sends none of it, rather than wrapping below zero.
      std::size_t toSend = body.size() - std::min(body.size(), response.cutShortBy);
      for (std::size_t i = 0; ok && !bodyless && i < response.pieces.size() && toSend > 0; ++i) {
        if (i > 0 && response.pauseBetweenPiecesMs > 0 && !waitUnlessStopping(response.pauseBetweenPiecesMs)) break;
        std::string piece = response.pieces[i].substr(0, toSend);
        toSend -= piece.size();
        if (response.chunked) {
          char size[32];
          std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
          // An empty piece is skipped, since a chunk of size zero would end the body. A piece of
          // 26 bytes is preceded by "1a".
          ok = piece.empty() || connection.write(size + piece + "\r\n");
        } else {
          ok = connection.write(piece);
        }
        // Counts pieces from one, so 0 never stalls. The client has to hang up, and the body is
        // left unfinished.
        if (ok && i + 1 == response.stallAfterPieces) {
          waitForHangUp(fd);
          ok = false;
        }
      }
      // Repeats the last piece until the client goes or the server stops. An empty piece is ruled
      // out because writing it always succeeds and sends nothing.
      if (response.endless && !response.pieces.empty() && !response.pieces.back().empty()) {
        const std::string& piece = response.pieces.back();
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        const std::string repeated = response.chunked ? size + piece + "\r\n" : piece;
        while (ok && !bodyless && !stopping()) ok = connection.write(repeated);
        ok = false;
      }
      // The closing chunk is withheld from a shortened body, so the client can tell that it is
      // incomplete.
      if (ok && response.chunked && !bodyless && response.cutShortBy == 0) ok = connection.write("0\r\n\r\n");
      if (!ok || close) break;
      // The reader appends to the body and adds to the headers, so leftovers from this request
      // would show up in the next.
      request = Request();
    }
  }
  // Before the count falls, so a client that sees it fall finds the
  // connection closed.
  ::shutdown(fd, SHUT_RDWR);
  --open_;
}
