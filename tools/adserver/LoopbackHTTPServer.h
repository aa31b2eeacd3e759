#pragma once
// A loopback HTTP/1.1 server, plain or over TLS with a self-signed
// certificate for 127.0.0.1 made when the server starts. Connections are
// kept alive between requests unless a response or the request says
// otherwise; each accepted connection gets a number, so tests can tell
// whether a client reused one. Handlers run on the connection's thread.
//
// A response may be sent whole, in pieces with pauses (slow), with chunked
// transfer coding, cut short (announcing more than it sends, then closing),
// or followed by closing the connection; it may also wait before
// answering, close without answering, never answer at all (until the
// server stops), or stall in the middle of the body until the client hangs
// up, or send a body without end. A request whose target is an
// absolute URL (as a client sends through an HTTP proxy) is routed by its
// path and recorded with the target as sent.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/adserver/LoopbackAcceptor.h"

class LoopbackHTTPServer {
 public:
  struct Request {
    std::string method;
    std::string target;  // as sent: "/path?query" or an absolute URL
    std::string path;    // without the query
    std::string version;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    int connection = 0;  // the number of the connection it came on
  };
  struct Response {
    int status = 200;
    std::string reason = "OK";
    std::string version = "HTTP/1.1";
    std::vector<std::pair<std::string, std::string>> headers;
    // The body, sent in these pieces (one piece unless split).
    std::vector<std::string> pieces;
    int pauseBetweenPiecesMs = 0;
    bool chunked = false;          // send each piece as a chunk
    bool omitContentLength = false;  // and end the body by closing
    std::size_t cutShortBy = 0;    // announce the full length, send this much less, close
    bool closeAfter = false;       // close the connection after the response
    int delayMs = 0;               // wait this long before sending anything
    bool dropConnection = false;   // close the connection without answering
    bool neverAnswer = false;      // keep the connection open, silent, until the server stops
    // When above 0: after sending this many pieces, stay silent (the rest
    // of the announced body unsent) until the client hangs up or the
    // server stops, then close.
    std::size_t stallAfterPieces = 0;
    // After the pieces, send the last one again and again, without end,
    // until the client hangs up or the server stops (a body that never
    // ends: give it no length, or chunks).
    bool endless = false;

    static Response text(std::string body, std::string contentType = "text/plain");
    std::string body() const;
  };
  using Handler = std::function<Response(const Request&)>;

  enum class Security { Plain, TLS };
  explicit LoopbackHTTPServer(Security security = Security::Plain);
  ~LoopbackHTTPServer();
  LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
  LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

  // Routes the path (exact match, query ignored). Unrouted paths go to the
  // fallback handler, or get 404 without one.
  void route(const std::string& path, Handler handler);
  void setFallback(Handler handler);
  std::uint16_t port() const { return acceptor_->port(); }
  // Makes a TLS server ask each new connection for a client certificate
  // and refuse one that presents none; any certificate is taken.
  void requireClientCertificate();
  // The TLS server's certificate as PEM text; empty for a plain server.
  const std::string& certificatePEM() const { return certificatePEM_; }
  // "http://127.0.0.1:<port><path>" (https for a TLS server).
  std::string url(const std::string& path) const;
  std::vector<Request> requests() const;
  int connectionsAccepted() const { return acceptor_->connectionsAccepted(); }
  // Connections the server still holds open.
  int openConnections() const { return open_; }

 private:
  void serve(int fd, int number);
  bool stopping() const { return acceptor_->stopping(); }
  // Sleeps in small steps; false when the server began stopping meanwhile.
  bool waitUnlessStopping(int milliseconds) const;
  // Waits until the client closes its side of the connection (or sends
  // anything) or the server begins stopping.
  void waitForHangUp(int fd) const;

  Security security_;
  void* tlsContext_ = nullptr;
  std::string certificatePEM_;
  mutable std::mutex lock_;
  std::map<std::string, Handler> routes_;
  Handler fallback_;
  std::vector<Request> requests_;
  std::atomic<int> open_{0};
  std::optional<LoopbackAcceptor> acceptor_;
};
