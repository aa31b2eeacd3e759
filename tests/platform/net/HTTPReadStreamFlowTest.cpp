// How a read stream's transfer moves bytes over the network: the body count
// as bytes leave, pausing while the stream is off its run loop, and a
// receive limit that keeps a slowly read response slow on the network too.
// The peer is a plain socket whose reading and writing the test paces.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HTTPReadStream.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// One HTTP connection on the loopback interface, served by a script, with
// small socket buffers so that the client's pace decides what moves.
class ScriptedPeer {
 public:
  using Script = std::function<void(ScriptedPeer&, int connection)>;

  explicit ScriptedPeer(Script script) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int small = 16384;
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    setsockopt(listener_, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, script = std::move(script)] {
      int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      script(*this, connection);
      close(connection);
    });
  }
  ~ScriptedPeer() {
    open();
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  // The request header, up to its blank line.
  static std::string readHeader(int connection) {
    std::string header;
    char c;
    while (!header.ends_with("\r\n\r\n") && recv(connection, &c, 1, 0) == 1) header += c;
    return header;
  }
  void readBody(int connection, std::size_t length) {
    std::vector<char> buffer(65536);
    while (bodyBytesRead < length) {
      long n = recv(connection, buffer.data(), std::min(buffer.size(), length - bodyBytesRead), 0);
      if (n <= 0) return;
      bodyBytesRead += static_cast<std::size_t>(n);
    }
  }
  void sendAll(int connection, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      long n = send(connection, bytes.data() + at, std::min<std::size_t>(16384, bytes.size() - at), MSG_NOSIGNAL);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
      bytesSent += static_cast<std::size_t>(n);
    }
  }
  // The script waits here until the test lets it go on.
  void waitUntilOpened() {
    std::unique_lock<std::mutex> lock(mutex_);
    opened_.wait(lock, [this] { return isOpen_; });
  }
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      isOpen_ = true;
    }
    opened_.notify_all();
  }

  std::atomic<std::size_t> bodyBytesRead{0};
  std::atomic<std::size_t> bytesSent{0};

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool isOpen_ = false;
};

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 13 + i / 4096) % 26);
  return bytes;
}

std::string okResponse(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Drives a stream on the main loop, reading everything as it comes.
struct Reader {
  explicit Reader(std::shared_ptr<HTTPReadStream> s) : stream(std::move(s)) {
    stream->setClient(HTTPReadStream::HasBytesAvailable | HTTPReadStream::EndEncountered | HTTPReadStream::ErrorOccurred,
                      [this](HTTPReadStream& s, HTTPReadStream::Event event) {
                        if (event != HTTPReadStream::HasBytesAvailable) {
                          ended = true;
                          failed = event == HTTPReadStream::ErrorOccurred;
                          return;
                        }
                        std::uint8_t buffer[65536];
                        long n = s.read(buffer, sizeof buffer);
                        if (n > 0) body.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
                      });
  }
  std::shared_ptr<HTTPReadStream> stream;
  std::string body;
  bool ended = false;
  bool failed = false;
};

std::shared_ptr<HTTPMessage> upload(const std::string& url, std::size_t length) {
  auto message = HTTPMessage::requestMessage("PUT", NSURL::URLWithString(url));
  message->setHeaderFieldValue("Content-Length", std::to_string(length));
  return message;
}

TEST(HTTPReadStreamFlow, BodyBytesCountAsTheyLeaveNotAllAtOnce) {
  const std::string body = pattern(16 << 20);  // far beyond every buffer on the way
  ScriptedPeer peer([&](ScriptedPeer& self, int connection) {
    ScriptedPeer::readHeader(connection);
    self.waitUntilOpened();
    self.readBody(connection, body.size());
    self.sendAll(connection, okResponse("done"));
  });
  auto stream = HTTPReadStream::streamForStreamedHTTPRequest(
      upload(peer.url(), body.size()), NSInputStream::inputStreamWithData(NSData::dataWithString(body)));
  Reader reader(stream);
  stream->scheduleInRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
  ASSERT_TRUE(stream->open());

  // The peer reads nothing: the count stops where the buffers are full.
  std::uint64_t stalled = 0;
  for (int round = 0; round < 40; ++round) {
    runMainLoopFor(0.5);
    std::uint64_t now = stream->requestBytesWrittenCount();
    if (now > 0 && now == stalled) break;
    stalled = now;
  }
  EXPECT_GT(stalled, 0u);
  EXPECT_LT(stalled, body.size());

  // The peer reads: the count grows in steps to the whole body.
  peer.open();
  std::vector<std::uint64_t> seen;
  ASSERT_TRUE(runMainLoopUntil([&] {
    std::uint64_t now = stream->requestBytesWrittenCount();
    if (seen.empty() || seen.back() != now) seen.push_back(now);
    return reader.ended;
  }, 30));
  EXPECT_FALSE(reader.failed);
  EXPECT_EQ(reader.body, "done");
  EXPECT_EQ(stream->requestBytesWrittenCount(), body.size());
  EXPECT_EQ(peer.bodyBytesRead.load(), body.size());
  EXPECT_GT(seen.size(), 2u) << "counted as the bytes left";
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST(HTTPReadStreamFlow, AStreamOffItsLoopSendsNothingAndLosesNothing) {
  // Large beside what may leave before the removal: on a loaded machine the
  // transfer's thread can send a megabyte or more while the main thread
  // waits for a core between the open and the removal.
  const std::string body = pattern(32 << 20);
  ScriptedPeer peer([&](ScriptedPeer& self, int connection) {
    ScriptedPeer::readHeader(connection);
    self.readBody(connection, body.size());
    self.sendAll(connection, okResponse("received"));
  });
  auto stream = HTTPReadStream::streamForStreamedHTTPRequest(
      upload(peer.url(), body.size()), NSInputStream::inputStreamWithData(NSData::dataWithString(body)));
  Reader reader(stream);
  stream->scheduleInRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
  ASSERT_TRUE(stream->open());
  stream->removeFromRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);

  // The transfer starts on its own thread at open, so some of the body may
  // have left before the removal; after it nothing more does.
  runMainLoopFor(0.2);
  const auto writtenBeforeTheRemoval = stream->requestBytesWrittenCount();
  runMainLoopFor(0.5);
  EXPECT_EQ(stream->requestBytesWrittenCount(), writtenBeforeTheRemoval);
  EXPECT_LE(peer.bodyBytesRead.load(), writtenBeforeTheRemoval);
  EXPECT_LT(writtenBeforeTheRemoval, body.size() / 8);
  EXPECT_FALSE(reader.ended);

  stream->scheduleInRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
  ASSERT_TRUE(runMainLoopUntil([&] { return reader.ended; }, 30));
  EXPECT_FALSE(reader.failed);
  EXPECT_EQ(reader.body, "received");
  EXPECT_EQ(peer.bodyBytesRead.load(), body.size());
}

TEST(HTTPReadStreamFlow, AReceiveLimitKeepsAnUnreadResponseOffTheNetwork) {
  const std::string body = pattern(8 << 20);
  ScriptedPeer peer([&](ScriptedPeer& self, int connection) {
    ScriptedPeer::readHeader(connection);
    self.sendAll(connection, okResponse(body));
  });
  auto stream = HTTPReadStream::streamForHTTPRequest(HTTPMessage::requestMessage("GET", NSURL::URLWithString(peer.url())));
  stream->setReceiveLimit(65536);
  Reader reader(stream);
  // Opened off every loop: nothing is read, and the limit holds the peer back.
  ASSERT_TRUE(stream->open());
  std::size_t sent = 0;
  for (int round = 0; round < 40; ++round) {
    runMainLoopFor(0.5);
    std::size_t now = peer.bytesSent.load();
    if (now > 0 && now == sent) break;
    sent = now;
  }
  EXPECT_GT(sent, 0u);
  EXPECT_LT(sent, std::size_t{2} << 20);

  stream->scheduleInRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
  ASSERT_TRUE(runMainLoopUntil([&] { return reader.ended; }, 30));
  EXPECT_FALSE(reader.failed);
  EXPECT_TRUE(reader.body == okResponse(body).substr(okResponse(body).size() - body.size()));
}

}  // namespace
