// 1,000 small requests in sequence from the HTTP client beside the curl
// command fetching the same 1,000 URLs in one run (one connection kept
// open, as the client keeps its own), against a loopback server. Each
// iteration runs one batch of each, the order alternating, with both sides
// pinned to the same core; the counters give each side's mean batch time
// and their ratio (client / curl).

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/support/PinnedCore.h"
#include "bench/support/LoopbackSockets.h"
#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSPathUtilities.h"

extern char** environ;

namespace {

constexpr int kRequests = 1000;
constexpr char kBody[] = "{\"ok\":true}";

// Answers every request of a connection with the same small body.
class SmallBodyServer {
 public:
  SmallBodyServer() {
    const int listener = openLoopbackListener(16, port_);
    serveEachConnection(listener, [](int fd) {
      const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                   std::to_string(sizeof kBody - 1) + "\r\n\r\n" + kBody;
      std::string pending, head;
      while (readRequestHead(fd, pending, head)) {
        if (!sendAll(fd, response)) return;
      }
    });
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/item"; }

 private:
  std::uint16_t port_ = 0;
};

SmallBodyServer& server() {
  static SmallBodyServer* instance = new SmallBodyServer();
  return *instance;
}

double clientBatchSeconds(const NSURLPtr& url) {
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < kRequests; ++i) {
    auto request = RQHTTPRequest::requestWithURL(url);
    request->startSynchronous();
    if (request->error() || request->responseStatusCode() != 200) return -1;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// The curl command reads its URLs and outputs from a configuration file.
std::string writeCurlConfiguration() {
  std::string path = NSTemporaryDirectory() + "sequential-requests.curl";
  std::ofstream file(path);
  for (int i = 0; i < kRequests; ++i) file << "url = \"" << server().url() << "\"\noutput = \"/dev/null\"\n";
  return path;
}

double curlBatchSeconds(const std::string& configuration) {
  const char* argv[] = {"curl", "-s", "-K", configuration.c_str(), nullptr};
  const auto began = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

void BM_ThousandRequestsBesideCurl(benchmark::State& state) {
  auto url = NSURL::URLWithString(server().url());
  const std::string configuration = writeCurlConfiguration();
  // One untimed batch of each: the client's threads and connection, curl's
  // program in the page cache.
  clientBatchSeconds(url);
  curlBatchSeconds(configuration);
  double client = 0, curl = 0;
  bool clientFirst = true;
  for (auto _ : state) {
    double clientSeconds, curlSeconds;
    if (clientFirst) {
      clientSeconds = clientBatchSeconds(url);
      curlSeconds = curlBatchSeconds(configuration);
    } else {
      curlSeconds = curlBatchSeconds(configuration);
      clientSeconds = clientBatchSeconds(url);
    }
    clientFirst = !clientFirst;
    if (clientSeconds < 0 || curlSeconds < 0) {
      state.SkipWithError(clientSeconds < 0 ? "a request failed" : "curl failed");
      break;
    }
    client += clientSeconds;
    curl += curlSeconds;
    state.SetIterationTime(clientSeconds);
  }
  std::remove(configuration.c_str());
  const double batches = static_cast<double>(state.iterations());
  state.counters["client_ms"] = client / batches * 1e3;
  state.counters["curl_ms"] = curl / batches * 1e3;
  state.counters["ratio"] = curl > 0 ? client / curl : 0;
  std::printf("1,000 sequential requests: client %.1f ms, curl %.1f ms, ratio %.3f\n", client / batches * 1e3,
              curl / batches * 1e3, curl > 0 ? client / curl : 0.0);
}

}  // namespace

BENCHMARK(BM_ThousandRequestsBesideCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  server();
  pinToOneCore();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
