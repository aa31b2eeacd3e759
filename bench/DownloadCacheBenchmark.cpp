// 10,000 requests for distinct URLs answered from a filled download cache,
// beside the same 10,000 requests fetched from a loopback server. Compare the
// per_request figures of the two runs; both start each request the same way
// and run it synchronously.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "http/RQDownloadCache.h"
#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tools/adserver/LoopbackHTTPServer.h"

namespace {

// Both benchmarks walk the same item URLs, which one in-process server answers with a body of
// fixed size. The first call to filledCache() fetches each item once into a fresh folder, and the
// cached benchmark then reads them back through that cache. Server and cache are function-local
// statics made on first use and never deleted, so they outlast every run.
constexpr int kRequests = 10000;
constexpr std::size_t kBodySize = 4096;

LoopbackHTTPServer& server() {
  static LoopbackHTTPServer* instance = [] {
    auto* created = new LoopbackHTTPServer();
    created->setFallback([](const LoopbackHTTPServer::Request& request) {
      auto response = LoopbackHTTPServer::Response::text(std::string(kBodySize, 'c'), "application/octet-stream");
      // One day of freshness, so entries stored during the fill are still fresh when the timed
      // loop asks for them.
      response.headers.push_back({"Cache-Control", "max-age=86400"});
      response.headers.push_back({"Etag", "\"" + request.path + "\""});
      return response;
    });
    return created;
  }();
  return *instance;
}

NSURLPtr itemURL(int index) { return NSURL::URLWithString(server().url("/item/" + std::to_string(index) + ".bin")); }

// Filled once, untimed: every item fetched and stored.
RQDownloadCache& filledCache() {
  static RQDownloadCache* cache = [] {
    auto* created = new RQDownloadCache();
    std::string folder = NSTemporaryDirectory() + "bench-download-cache";
    // Entries left in the folder by an earlier run would otherwise mix with this fill.
    std::filesystem::remove_all(folder);
    created->setStoragePath(folder);
    for (int i = 0; i < kRequests; ++i) RQHTTPRequest::requestWithURL(itemURL(i), created)->startSynchronous();
    return created;
  }();
  return *cache;
}

void reportPerRequest(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kRequests);
  // kIsRate with kInvert gives seconds per request: 3 iterations make 30,000 requests, so 6 s of
  // run time reads as 200 µs.
  state.counters["per_request"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kRequests),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AnsweredFromDiskCache(benchmark::State& state) {
  // Taken before the loop, because timing starts with the loop and the fill must stay out of it.
  auto& cache = filledCache();
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      auto request = RQHTTPRequest::requestWithURL(itemURL(i), &cache);
      request->startSynchronous();
      // A fill request that failed goes unnoticed until here, where its item does not come from
      // the cache.
      if (request->error() || !request->didUseCachedResponse() || request->responseData()->length() != kBodySize) {
        state.SkipWithError("not answered from the cache");
        return;
      }
    }
  }
  reportPerRequest(state);
}

void BM_FetchedFromLoopbackServer(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      auto request = RQHTTPRequest::requestWithURL(itemURL(i));
      request->startSynchronous();
      if (request->error() || request->responseData()->length() != kBodySize) {
        state.SkipWithError("fetch failed");
        return;
      }
    }
  }
  reportPerRequest(state);
}

}  // namespace

BENCHMARK(BM_AnsweredFromDiskCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FetchedFromLoopbackServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();
