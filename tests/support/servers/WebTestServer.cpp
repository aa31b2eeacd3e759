/*
 * Listens on a loopback port chosen by the system and answers each connection with one response
 * looked up by path. A connection passes from the service's "run" signal through the gate to
 * handle(), which reads the head, records the request and writes the answer. The answers and
 * recorded requests are shared between the test and the worker threads under mutex_, while the
 * gate has a mutex of its own for shutting down.
 */
#include "tests/support/servers/WebTestServer.h"

#include <gio/gio.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/adserver/AdServerText.h"

namespace {

std::string fixturePath(const std::string& name) {
  // Not __FILE__: a compiler cache may rewrite it into a path relative to the build folder.
  return (std::filesystem::path(QUORLIN_TESTS_DIR) / "platform" / "web" / "fixtures" / name).string();
}

}  // namespace

// Lets connections reach the server only while it exists. The service's
// worker threads may still be starting a connection when the server goes,
// so the gate outlives it: the signal handler's data holds it until the
// service itself is finalized.
struct WebTestServer::Gate {
  std::mutex mutex;
  std::condition_variable idle;
  // Calls to handle() under way, guarded by the mutex like the server pointer below.
  int answering = 0;
  WebTestServer* server = nullptr;
  // Ends the reads and writes under way at close: a connection opened
  // ahead of time may never send its request.
  GCancellable* cancellable = g_cancellable_new();

  ~Gate() { g_object_unref(cancellable); }

  bool answer(void* connection) {
    WebTestServer* open;
    {
      // Reading the pointer and counting the call under one lock means close() either turns this
      // connection away or waits for it. The lock is not held during handle(), so connections can
      // be answered side by side.
      std::lock_guard lock(mutex);
      if (!server) return true;
      open = server;
      ++answering;
    }
    bool handled = open->handle(connection);
    std::lock_guard lock(mutex);
    if (--answering == 0) idle.notify_all();
    return handled;
  }

  void close() {
    // Cancelling comes before the wait: a worker blocked on a silent client would otherwise keep
    // the count above zero and the wait from ending.
    g_cancellable_cancel(cancellable);
    std::unique_lock lock(mutex);
    server = nullptr;
    idle.wait(lock, [this] { return answering == 0; });
  }
};

WebTestServer::WebTestServer() : gate_(std::make_shared<Gate>()) {
  // Needs no lock, as no worker exists yet.
  gate_->server = this;
  service_ = g_threaded_socket_service_new(8);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // Port 0 lets the system pick a free one, which is read back from the bound address below.
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  GSocketAddress* bound = nullptr;
  GError* error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_), address, G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &error)) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot listen on the loopback address: " + message);
  }
  port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  g_object_unref(address);
  g_object_unref(loopback);
  g_signal_connect_data(
      service_, "run",
      G_CALLBACK(+[](GThreadedSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
        return static_cast<gboolean>((*static_cast<std::shared_ptr<Gate>*>(data))->answer(connection));
      }),
      new std::shared_ptr<Gate>(gate_),
      +[](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Gate>*>(data); }, GConnectFlags{});
  g_socket_service_start(service_);
}

WebTestServer::~WebTestServer() {
  // New connections are stopped first, then the gate waits for those being answered, since they
  // still use this object's members.
  g_socket_service_stop(service_);
  g_socket_listener_close(G_SOCKET_LISTENER(service_));
  gate_->close();
  g_object_unref(service_);
}

void WebTestServer::serve(const std::string& path, const std::string& contentType, const std::string& body) {
  // Worker threads read this map. Serving a path again replaces its answer.
  std::lock_guard<std::mutex> lock(mutex_);
  answers_[path] = Answer{contentType, body};
}

void WebTestServer::serveFixture(const std::string& path, const std::string& contentType,
                                 const std::string& fixtureName) {
  // The file is read once, here, so a later change to it does not show in the answer.
  std::ifstream file(fixturePath(fixtureName), std::ios::binary);
  if (!file) throw std::runtime_error("missing fixture " + fixtureName);
  std::stringstream content;
  content << file.rdbuf();
  serve(path, contentType, content.str());
}

std::string WebTestServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<WebTestServer::Request> WebTestServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool WebTestServer::handle(void* rawConnection) {
  auto* connection = G_SOCKET_CONNECTION(rawConnection);
  GInputStream* input = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  GOutputStream* output = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  GDataInputStream* lines = g_data_input_stream_new(input);
  // Otherwise releasing the line reader would close the connection before the answer is written.
  g_filter_input_stream_set_close_base_stream(G_FILTER_INPUT_STREAM(lines), FALSE);

  Request request;
  bool first = true;
  while (true) {
    gsize length = 0;
    char* line = g_data_input_stream_read_line(lines, &length, gate_->cancellable, nullptr);
    // End of stream, an error and cancelling all give null, and each ends the head like an empty
    // line does.
    if (!line) break;
    std::string text = trimmedWhitespace(line);
    g_free(line);
    if (text.empty()) break;
    if (first) {
      std::istringstream parts(text);
      // "GET /a?b=1 HTTP/1.1" gives "GET" and "/a?b=1"; the version is ignored.
      parts >> request.method >> request.path;
      first = false;
    } else if (std::size_t colon = text.find(':'); colon != std::string::npos) {
      // A repeated header keeps its last value.
      request.headers[asciiLowercase(text.substr(0, colon))] = trimmedWhitespace(text.substr(colon + 1));
    }
  }
  g_object_unref(lines);
  // No request line came, as with a connection opened ahead of time, so nothing is recorded or
  // answered.
  if (first) return TRUE;

  Answer answer;
  bool found = false;
  {
    // The answer is copied out under the lock, so a slow client does not hold up serve() or
    // requests() during the write.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    // The query is left out of the lookup but kept in the record: "/a?b=1" finds the answer for
    // "/a".
    std::string path = request.path.substr(0, request.path.find('?'));
    if (auto it = answers_.find(path); it != answers_.end()) {
      answer = it->second;
      found = true;
    }
  }
  std::string status = found ? "200 OK" : "404 Not Found";
  if (!found) answer = Answer{"text/plain", "not found"};
  std::string head = "HTTP/1.0 " + status + "\r\nContent-Type: " + answer.contentType +
                     "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                     "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  std::string whole = head + answer.body;
  g_output_stream_write_all(output, whole.data(), whole.size(), nullptr, gate_->cancellable, nullptr);
  g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
  return TRUE;
}

std::uint16_t WebTestServer::closedPort() {
  // Bind an ephemeral port and release it: nothing listens there afterwards.
  GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  g_socket_bind(socket, address, FALSE, nullptr);
  // Read before the socket closes, since the system chose the port when it was bound.
  GSocketAddress* local = g_socket_get_local_address(socket, nullptr);
  std::uint16_t port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
  g_object_unref(local);
  g_object_unref(address);
  g_object_unref(loopback);
  g_socket_close(socket, nullptr);
  g_object_unref(socket);
  return port;
}
