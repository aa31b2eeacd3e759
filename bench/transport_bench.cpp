// Throughput of the HTTP read stream against the curl command line, both
// fetching the same 64 MB body from a loopback server in the same run.
// Run from build/bench/: ./transport_bench

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/LoopbackSockets.h"
#include "platform/net/HTTPReadStream.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

constexpr std::size_t kBodySize = 64u << 20;

// Answers every request on a connection with the same large body.
class BodyServer {
 public:
  BodyServer() : body_(kBodySize, 'b') {
    listener_ = openLoopbackListener(16, port_);
    std::thread([this] {
      for (;;) {
        int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        std::thread([this, fd] { serve(fd); }).detach();
      }
    }).detach();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/body"; }

 private:
  void serve(int fd) {
    std::string request;
    char buffer[4096];
    for (;;) {
      long n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
      if (request.find("\r\n\r\n") == std::string::npos) continue;
      request.clear();
      std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                         std::to_string(body_.size()) + "\r\n\r\n";
      if (!sendAll(fd, head) || !sendAll(fd, body_)) break;
    }
    ::close(fd);
  }
  std::string body_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
};

BodyServer& server() {
  static BodyServer instance;
  return instance;
}

void BM_ReadStreamIntoMemory(benchmark::State& state) {
  const std::string url = server().url();  // made before the timing starts
  auto loop = NSRunLoop::currentRunLoop();
  // One buffer for every round: the figure is the transport's, not the
  // cost of the system handing out 64 MB of fresh pages each time.
  std::vector<std::uint8_t> body;
  body.reserve(kBodySize);
  for (auto _ : state) {
    auto stream = HTTPReadStream::streamForHTTPRequest(HTTPMessage::requestMessage("GET", NSURL::URLWithString(url)));
    stream->setAttemptPersistentConnection(true);
    body.clear();
    bool ended = false;
    stream->setClient(HTTPReadStream::HasBytesAvailable | HTTPReadStream::EndEncountered | HTTPReadStream::ErrorOccurred,
                      [&](HTTPReadStream& s, HTTPReadStream::Event event) {
                        if (event != HTTPReadStream::HasBytesAvailable) {
                          ended = true;
                          return;
                        }
                        std::uint8_t buffer[262144];
                        long n = s.read(buffer, sizeof buffer);
                        if (n > 0) body.insert(body.end(), buffer, buffer + n);
                      });
    stream->scheduleInRunLoop(loop, NSDefaultRunLoopMode);
    stream->open();
    while (!ended) loop->runMode(NSDefaultRunLoopMode, NSDate::distantFuture());
    if (body.size() != kBodySize) state.SkipWithError("short body");
    stream->close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_ReadStreamIntoMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_CurlCommandLine(benchmark::State& state) {
  const std::string command = "curl -s -o /dev/null " + server().url();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
