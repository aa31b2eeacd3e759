// A network queue running 200 small GET requests against a loopback server,
// beside the curl command fetching the same 200 URLs four at a time (the
// queue's own width). Compare the real time of the two runs. The server
// answers each request with one write on a kept-open connection, so its own
// pace stays out of the figures.

#include <sys/socket.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/LoopbackSockets.h"
#include "bench/support/MainLoop.h"
#include "http/RQNetworkQueue.h"
#include "platform/foundation/NSPathUtilities.h"

namespace {

constexpr int kRequests = 200;

class SmallBodyServer {
 public:
  SmallBodyServer() {
    listener_ = openLoopbackListener(64, port_);
    serveEachConnection(listener_, serve);
  }

  std::string url(int item) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/item/" + std::to_string(item);
  }

 private:
  static void serve(int fd) {
    const std::string body(1024, '.');
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string pending;
    std::string request;
    while (readRequestHead(fd, pending, request)) {
      if (!sendAll(fd, response)) return;
    }
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
};

SmallBodyServer& server() {
  static SmallBodyServer* instance = new SmallBodyServer();
  return *instance;
}

std::vector<std::string> urls() {
  std::vector<std::string> all;
  for (int i = 0; i < kRequests; ++i) all.push_back(server().url(i));
  return all;
}

class BatchEnd : public NSObject {
 public:
  void queueDone(RQNetworkQueue*) { done = true; }
  void failed(RQHTTPRequest*) { ++failures; }
  bool done = false;
  int failures = 0;
};

void BM_NetworkQueue200Requests(benchmark::State& state) {
  auto all = urls();
  for (auto _ : state) {
    BatchEnd end;
    auto queue = RQNetworkQueue::queue();
    queue->setDelegate(&end);
    queue->setQueueDidFinishSelector(RQQueueSelector::of("queueDone:", &BatchEnd::queueDone));
    queue->setRequestDidFailSelector(RQRequestSelector::of("failed:", &BatchEnd::failed));
    queue->setShouldCancelAllRequestsOnFailure(false);
    for (const auto& url : all) queue->addOperation(RQHTTPRequest::requestWithURL(NSURL::URLWithString(url)));
    queue->go();
    runMainLoopUntil([&] { return end.done; }, 60);
    if (!end.done || end.failures > 0) {
      state.SkipWithError("the batch did not finish cleanly");
      break;
    }
    // Every request leaves the queue before the delegate on the stack goes.
    queue->waitUntilAllOperationsAreFinished();
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}

void BM_CurlParallel200Requests(benchmark::State& state) {
  const std::string config = NSTemporaryDirectory() + "bench-network-queue-curl.conf";
  {
    std::ofstream out(config);
    for (const auto& url : urls()) out << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
  }
  const std::string command = "curl -s --parallel --parallel-max 4 -K " + config + " 2>/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  std::remove(config.c_str());
  state.SetItemsProcessed(state.iterations() * kRequests);
}

}  // namespace

BENCHMARK(BM_NetworkQueue200Requests)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlParallel200Requests)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
