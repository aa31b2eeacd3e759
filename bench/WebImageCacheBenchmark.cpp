// Answering requests for cached pictures: 10,000 keys looked up in the image
// cache's memory level, the same keys read back from its folder, and the
// same keys looked up in a plain std::unordered_map, in one run. Each
// iteration answers all 10,000 requests. BM_MemoryHitOverMapLookup times the
// memory level and the map in each iteration and reports their ratio.
//
// Run it under a display server (the pictures are drawn with the screen
// layer's bitmap contexts); it keeps its files in a temporary home.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/ui/UIGraphicsImageContext.h"
#include "webimage/PXImageCache.h"

namespace {

constexpr int kRequests = 10000;

struct CachedPictures {
  std::vector<std::string> keys;
  std::unordered_map<std::string, UIImagePtr> map;
  std::shared_ptr<PXImageCache> cache;

  CachedPictures() {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(16, 16), false, 1);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    auto png = UIImagePNGRepresentation(image);
    cache = PXImageCache::sharedImageCache();
    for (int i = 0; i < kRequests; ++i) {
      keys.push_back("http://pictures.test/gallery/2026/12/photo-" + std::to_string(i) + ".jpg");
      map[keys.back()] = image;
      cache->storeImage(image, png, keys.back(), true);
    }
    // Writes run one at a time in order: the last file there means all are.
    auto last = cache->cachePathForKey(keys.back());
    std::error_code ignored;
    while (std::filesystem::file_size(last, ignored) != png->length()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
};

CachedPictures& pictures() {
  static CachedPictures instance;
  return instance;
}

void answerFromMemory(benchmark::State& state) {
  auto& p = pictures();
  for (const auto& key : p.keys) p.cache->storeImage(p.map[key], key, false);
  for (auto _ : state) {
    for (const auto& key : p.keys) benchmark::DoNotOptimize(p.cache->imageFromKey(key));
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}

void answerFromDisk(benchmark::State& state) {
  auto& p = pictures();
  for (auto _ : state) {
    state.PauseTiming();
    p.cache->clearMemory();
    state.ResumeTiming();
    for (const auto& key : p.keys) {
      auto image = p.cache->imageFromKey(key);
      if (!image) throw std::runtime_error("a cached picture was not found on disk");
      benchmark::DoNotOptimize(image);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}

void lookUpInMap(benchmark::State& state) {
  auto& p = pictures();
  for (auto _ : state) {
    for (const auto& key : p.keys) {
      auto found = p.map.find(key);
      benchmark::DoNotOptimize(found == p.map.end() ? UIImagePtr() : found->second);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}

void memoryHitOverMapLookup(benchmark::State& state) {
  auto& p = pictures();
  for (const auto& key : p.keys) p.cache->storeImage(p.map[key], key, false);
  using Clock = std::chrono::steady_clock;
  Clock::duration cacheTime{}, mapTime{};
  for (auto _ : state) {
    auto start = Clock::now();
    for (const auto& key : p.keys) benchmark::DoNotOptimize(p.cache->imageFromKey(key));
    auto middle = Clock::now();
    for (const auto& key : p.keys) {
      auto found = p.map.find(key);
      benchmark::DoNotOptimize(found == p.map.end() ? UIImagePtr() : found->second);
    }
    cacheTime += middle - start;
    mapTime += Clock::now() - middle;
  }
  state.counters["ratio"] = static_cast<double>(cacheTime.count()) / static_cast<double>(mapTime.count());
}

BENCHMARK(answerFromMemory)->Name("BM_MemoryHit")->Unit(benchmark::kMicrosecond);
BENCHMARK(answerFromDisk)->Name("BM_DiskHit")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(lookUpInMap)->Name("BM_UnorderedMapLookup")->Unit(benchmark::kMicrosecond);
BENCHMARK(memoryHitOverMapLookup)->Name("BM_MemoryHitOverMapLookup")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::string home = (std::filesystem::temp_directory_path() / "image-cache-bench-XXXXXX").string();
  if (!mkdtemp(home.data())) return 1;
  setenv("QUORLIN_HOME", home.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(home);
  return 0;
}
