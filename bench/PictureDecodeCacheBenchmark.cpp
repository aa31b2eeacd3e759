// 1,000 JPEG photographs of 480 x 360 taken two ways in one run, pinned to
// one core and interleaved round by round (each round runs both sides, in
// turn first): through the platform's image road, as a downloaded picture
// goes (decoded from its bytes, stored in the image cache's memory level
// with its bytes written to the cache folder, and redrawn by the forced
// decode that the image decoder runs; timed until the last file is in
// place), and through gdk-pixbuf alone (one loader per picture). Reports
// the time of each side per round and their ratio, road over gdk-pixbuf.
//
// The cache keeps its files in a temporary home, removed at the end.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/MainLoop.h"
#include "bench/support/PinnedCore.h"
#include "bench/support/Photograph.h"
#include "platform/graphics/UIImage.h"
#include "webimage/PXImageCache.h"

namespace {

constexpr int kPictures = 1000;

struct Batch {
  std::vector<std::shared_ptr<NSData>> jpegs;
  std::vector<std::string> keys;
};

const Batch& batch() {
  static const Batch made = [] {
    Batch b;
    for (int i = 0; i < kPictures; ++i) {
      // A few dozen distinct photographs, repeated: making 1,000 would take longer than the run.
      b.jpegs.push_back(photographJPEG(480, 360, i % 40));
      b.keys.push_back("http://pictures.test/road/" + std::to_string(i) + ".jpg");
    }
    return b;
  }();
  return made;
}

// Each answers the seconds its side took, or a negative number when a
// picture did not decode.
double throughTheImageRoad() {
  const Batch& b = batch();
  auto cache = PXImageCache::sharedImageCache();
  // Writes run one at a time, in order: the last file in place means all are.
  const std::string last = cache->cachePathForKey(b.keys.back());
  std::filesystem::remove(last);
  const double start = now();
  for (int i = 0; i < kPictures; ++i) {
    UIImagePtr image = UIImage::imageWithData(b.jpegs[i]);
    if (!image) return -1;
    cache->storeImage(image, b.jpegs[i], b.keys[i], true);
    UIImagePtr decoded = UIImage::decodedImageWithImage(image);
    if (!decoded) return -1;
    benchmark::DoNotOptimize(decoded->cairoSurface());
  }
  std::error_code ignored;
  while (std::filesystem::file_size(last, ignored) != b.jpegs.back()->length()) std::this_thread::yield();
  return now() - start;
}

double throughGdkPixbufAlone() {
  const Batch& b = batch();
  const double start = now();
  for (const auto& jpeg : b.jpegs) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool ok = gdk_pixbuf_loader_write(loader, jpeg->bytes(), jpeg->length(), nullptr);
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    benchmark::DoNotOptimize(pixbuf);
    g_object_unref(loader);
    if (!pixbuf) return -1;
  }
  return now() - start;
}

void BM_DecodeAndCacheBesideGdkPixbuf(benchmark::State& state) {
  double road = 0, alone = 0;
  int rounds = 0;
  for (auto _ : state) {
    const bool roadFirst = rounds % 2 == 0;
    double roadTime = roadFirst ? throughTheImageRoad() : -1;
    const double aloneTime = throughGdkPixbufAlone();
    if (!roadFirst) roadTime = throughTheImageRoad();
    if (roadTime < 0 || aloneTime < 0) {
      state.SkipWithError("a picture did not decode");
      break;
    }
    road += roadTime;
    alone += aloneTime;
    ++rounds;
    state.SetIterationTime(roadTime);
  }
  if (rounds == 0) return;
  state.counters["road_ms"] = 1000 * road / rounds;
  state.counters["gdk_pixbuf_ms"] = 1000 * alone / rounds;
  state.counters["ratio"] = road / alone;
  std::printf("decode and cache %d pictures: %.0f ms, gdk-pixbuf alone %.0f ms, ratio %.2f\n", kPictures,
              1000 * road / rounds, 1000 * alone / rounds, road / alone);
}

}  // namespace

BENCHMARK(BM_DecodeAndCacheBesideGdkPixbuf)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  char home[] = "/tmp/quorlin-picture-road-XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("HOME", home, 1);
  if (pinToOneCore() < 0) std::fprintf(stderr, "could not pin to one core; the sides still alternate\n");
  benchmark::Initialize(&argc, argv);
  // One untimed round of each first, so that neither side meets the
  // allocator or the folder in a state the other left it in.
  batch();
  throughTheImageRoad();
  throughGdkPixbufAlone();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(home);
  return 0;
}
