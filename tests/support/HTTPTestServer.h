#pragma once
// A loopback HTTP/1.1 server for transport tests, plain or over TLS with a
// self-signed certificate made when the server starts. Connections are
// kept alive between requests unless a response or the request says
// otherwise; each accepted connection gets a number, so tests can tell
// whether a client reused one. Handlers run on the connection's thread.
//
// A response may be sent whole, in pieces with pauses (slow), with chunked
// transfer coding, cut short (announcing more than it sends, then closing),
// or followed by closing the connection. A request whose target is an
// absolute URL (as a client sends through an HTTP proxy) is routed by its
// path and recorded with the target as sent.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class HTTPTestServer {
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

    static Response text(std::string body, std::string contentType = "text/plain");
    std::string body() const;
  };
  using Handler = std::function<Response(const Request&)>;

  enum class Security { Plain, TLS };
  explicit HTTPTestServer(Security security = Security::Plain);
  ~HTTPTestServer();
  HTTPTestServer(const HTTPTestServer&) = delete;
  HTTPTestServer& operator=(const HTTPTestServer&) = delete;

  // Routes the path (exact match, query ignored). Unrouted paths get 404.
  void route(const std::string& path, Handler handler);
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port><path>" (https for a TLS server).
  std::string url(const std::string& path) const;
  std::vector<Request> requests() const;
  int connectionsAccepted() const { return connections_; }
  // Connections the server still holds open.
  int openConnections() const { return open_; }

 private:
  void acceptLoop();
  void serve(int fd, int number);

  Security security_;
  void* tlsContext_ = nullptr;
  int listener_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  mutable std::mutex lock_;
  std::map<std::string, Handler> routes_;
  std::vector<Request> requests_;
  std::vector<std::thread> workers_;
  std::vector<int> liveSockets_;
  std::atomic<int> connections_{0};
  std::atomic<int> open_{0};
  std::atomic<bool> stopping_{false};
};
