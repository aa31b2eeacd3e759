// The pixel count of one render check, which runs every 0.2 s while an ad
// network's script banner has not painted: a standard banner and a full
// interstitial page, half painted, against the clear background.

#include <benchmark/benchmark.h>

#include "ads/web/ORVWebViewRenderedChecker.h"

namespace {

RGBABitmap halfPainted(int width, int height) {
  RGBABitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width / 2; ++x) bitmap.pixelAt(x, y) = RGBAPixel{200, 40, 40, 255};
  }
  return bitmap;
}

void BM_PercentOfImageOfColor(benchmark::State& state) {
  const RGBABitmap image = halfPainted(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const UIColorPtr clear = UIColor::clearColor();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ORVWebViewRenderedChecker::percentOfImageOfColor(image, clear));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_PercentOfImageOfColor)->Args({320, 50})->Args({320, 480})->Args({768, 1024});

}  // namespace

BENCHMARK_MAIN();
