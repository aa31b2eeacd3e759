// Downloads of a 64 MiB body from a loopback server: the request into
// memory and into a file, beside the curl command fetching the same URL.
// Compare the bytes_per_second of each request run with its curl run: the
// download into memory with curl throwing the body away (the command line
// has no memory to keep it in, so that is its fastest road), the download
// into a file with curl writing the same kind of file in the same folder.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/LoopbackSockets.h"
#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSPathUtilities.h"

namespace {

constexpr std::size_t kBodySize = 64u << 20;

// Answers every request on a connection with the same 64 MiB body, keeping
// the connection open.
class BodyServer {
 public:
  BodyServer() : body_(kBodySize) {
    for (std::size_t i = 0; i < body_.size(); ++i) body_[i] = static_cast<char>('a' + i % 23);
    listener_ = openLoopbackListener(16, port_);
    serveEachConnection(listener_, [this](int fd) { serve(fd); });
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/body"; }

 private:
  void serve(int fd) const {
    std::string pending;
    std::string request;
    while (readRequestHead(fd, pending, request)) {
      std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                         std::to_string(body_.size()) + "\r\n\r\n";
      if (!sendAll(fd, head.data(), head.size()) || !sendAll(fd, body_.data(), body_.size())) return;
    }
  }

  std::vector<char> body_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
};

BodyServer& server() {
  static BodyServer* instance = new BodyServer();
  return *instance;
}

// The first download of the process pays once for what later ones reuse
// (the network thread, the connection, the allocator's growth); one untimed
// download keeps that out of a figure of very few iterations.
void warmUp(const NSURLPtr& url) {
  static bool done = false;
  if (done) return;
  done = true;
  RQHTTPRequest::requestWithURL(url)->startSynchronous();
}

void BM_RequestIntoMemory(benchmark::State& state) {
  auto url = NSURL::URLWithString(server().url());
  warmUp(url);
  for (auto _ : state) {
    auto request = RQHTTPRequest::requestWithURL(url);
    request->startSynchronous();
    if (request->error() || request->rawResponseData()->length() != kBodySize) {
      state.SkipWithError("download failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodySize));
}

void BM_RequestIntoFile(benchmark::State& state) {
  auto url = NSURL::URLWithString(server().url());
  std::string destination = NSTemporaryDirectory() + "bench-download";
  warmUp(url);
  for (auto _ : state) {
    auto request = RQHTTPRequest::requestWithURL(url);
    request->setDownloadDestinationPath(destination);
    request->startSynchronous();
    if (request->error()) {
      state.SkipWithError("download failed");
      break;
    }
  }
  std::remove(destination.c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodySize));
}

void runCurl(benchmark::State& state, const std::string& output) {
  const std::string command = "curl -s -o " + output + " " + server().url();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodySize));
}

void BM_CurlCommandDiscarding(benchmark::State& state) { runCurl(state, "/dev/null"); }

void BM_CurlCommandIntoFile(benchmark::State& state) {
  const std::string destination = NSTemporaryDirectory() + "bench-download-curl";
  runCurl(state, destination);
  std::remove(destination.c_str());
}

}  // namespace

BENCHMARK(BM_RequestIntoMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RequestIntoFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlCommandDiscarding)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlCommandIntoFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
