// An upload of a 64 MiB file from disk to a loopback server, beside the
// curl command streaming the same file to the same server, with the peak
// resident size of the process: the body goes out from the file, never
// whole in memory. And a throttled download of 1 MiB at 256 KiB per
// second, whose time compares with the 4 s that the limit implies.

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/LoopbackSockets.h"
#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSPathUtilities.h"

namespace {

constexpr std::size_t kUploadSize = 64u << 20;
constexpr std::size_t kThrottledSize = 1u << 20;
constexpr unsigned long kThrottleLimit = 256u * 1024;

// Takes every request body and answers with its length; answers GET with
// 1 MiB. Connections stay open.
class SinkServer {
 public:
  SinkServer() : download_(kThrottledSize, 'd') {
    listener_ = openLoopbackListener(16, port_);
    serveEachConnection(listener_, [this](int fd) { serve(fd); });
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  static std::size_t contentLength(const std::string& head) {
    for (const char* name : {"Content-Length: ", "content-length: "}) {
      auto at = head.find(name);
      if (at != std::string::npos) return std::strtoull(head.c_str() + at + std::string(name).size(), nullptr, 10);
    }
    return 0;
  }

  void serve(int fd) const {
    std::string pending;
    std::string head;
    std::vector<char> buffer(1 << 20);
    while (readRequestHead(fd, pending, head)) {
      std::size_t length = contentLength(head);
      std::size_t received = std::min(length, pending.size());
      pending.erase(0, received);
      while (received < length) {
        ssize_t count = ::recv(fd, buffer.data(), std::min(buffer.size(), length - received), 0);
        if (count <= 0) return;
        received += static_cast<std::size_t>(count);
      }
      std::string body = head.starts_with("GET") ? download_ : std::to_string(received);
      std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
      if (!sendAll(fd, answer)) return;
    }
  }

  std::string download_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
};

SinkServer& server() {
  static SinkServer* instance = new SinkServer();
  return *instance;
}

// The file to upload, written once in pieces.
const std::string& uploadFile() {
  static const std::string path = [] {
    std::string file = NSTemporaryDirectory() + "bench-upload-body";
    std::ofstream out(file, std::ios::binary);
    std::string piece(1 << 20, '\0');
    for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>('a' + i % 23);
    for (std::size_t written = 0; written < kUploadSize; written += piece.size()) out << piece;
    return file;
  }();
  return path;
}

double peakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // reported in KiB
}

void BM_RequestUploadFromFile(benchmark::State& state) {
  auto url = NSURL::URLWithString(server().url("/sink"));
  const std::string& file = uploadFile();
  const double peakBefore = peakResidentMiB();
  for (auto _ : state) {
    auto request = RQHTTPRequest::requestWithURL(url);
    request->setShouldStreamPostDataFromDisk(true);
    request->setPostBodyFilePath(file);
    request->setRequestMethod("POST");
    request->startSynchronous();
    auto answer = request->responseString();
    if (request->error() || !answer || answer->str() != std::to_string(kUploadSize)) {
      state.SkipWithError("upload failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUploadSize));
  state.counters["peak_rss_MiB"] = peakResidentMiB();
  state.counters["peak_rss_growth_MiB"] = peakResidentMiB() - peakBefore;
}

void BM_CurlCommandUploadFromFile(benchmark::State& state) {
  // -T streams the file; the request line is made a POST like the request's.
  const std::string command =
      "curl -s -o /dev/null -X POST -H 'Expect:' -T " + uploadFile() + " " + server().url("/sink");
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUploadSize));
}

void BM_ThrottledDownload(benchmark::State& state) {
  auto url = NSURL::URLWithString(server().url("/mebibyte"));
  RQHTTPRequest::setMaxBandwidthPerSecond(kThrottleLimit);
  for (auto _ : state) {
    auto request = RQHTTPRequest::requestWithURL(url);
    request->startSynchronous();
    if (request->error() || request->rawResponseData()->length() != kThrottledSize) {
      state.SkipWithError("download failed");
      break;
    }
  }
  RQHTTPRequest::setMaxBandwidthPerSecond(0);
  state.counters["limit_implies_s"] = static_cast<double>(kThrottledSize) / kThrottleLimit;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kThrottledSize));
}

}  // namespace

BENCHMARK(BM_RequestUploadFromFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlCommandUploadFromFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ThrottledDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_MAIN();
