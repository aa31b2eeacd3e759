#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for web view tests: serves fixed
// answers by path and records the requests it received. Connections are
// handled on worker threads, so it answers while the test's main thread
// waits in the main loop. Its destruction waits for the connections being
// answered, and a connection that arrives later is closed unanswered: a
// web engine may still be fetching when a test ends.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _GSocketService GSocketService;

class WebTestServer {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
  };

  WebTestServer();
  ~WebTestServer();
  WebTestServer(const WebTestServer&) = delete;
  WebTestServer& operator=(const WebTestServer&) = delete;

  void serve(const std::string& path, const std::string& contentType, const std::string& body);
  // Serves the file of the repository's test fixtures (tests/platform/fixtures/...).
  void serveFixture(const std::string& path, const std::string& contentType, const std::string& fixtureName);
  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;
  std::vector<Request> requests() const;

  // A port on 127.0.0.1 that nothing listens on.
  static std::uint16_t closedPort();

 private:
  struct Answer {
    std::string contentType;
    std::string body;
  };
  struct Gate;
  bool handle(void* connection);

  GSocketService* service_ = nullptr;
  std::shared_ptr<Gate> gate_;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<Request> requests_;
};
