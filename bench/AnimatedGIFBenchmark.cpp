// A 1 x 1 GIF of 40,000 frames (0.9 MB, the kind a page may serve as an
// "image") decoded by the platform, beside gdk-pixbuf decoding the same
// bytes itself. Only the first frame is ever shown; the platform's decode
// should take time in proportion to the file (well under a second), not
// grow with the square of its frames as decoding the whole animation does.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/graphics/UIImage.h"

namespace {

// GIF89a, a 1 x 1 screen, a two-colour table, then the frames, each with
// its display time and a 1 x 1 image alternating between the colours.
const NSData& manyFrames() {
  static const NSData bytes = [] {
    std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0, 0, 0, 0, 0};
    for (int frame = 0; frame < 40000; ++frame) {
      const std::vector<std::uint8_t> block = {0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00,
                                               0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0x00,
                                               0x02, 0x02, std::uint8_t(frame % 2 ? 0x4c : 0x44), 0x01, 0x00};
      gif.insert(gif.end(), block.begin(), block.end());
    }
    gif.push_back(0x3b);
    return NSData(std::move(gif));
  }();
  return bytes;
}

void BM_PlatformDecodesTheFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    if (!UIImage::imageWithData(manyFrames())) state.SkipWithError("the GIF did not decode");
  }
}

void BM_GdkPixbufDecodesEveryFrame(benchmark::State& state) {
  for (auto _ : state) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("gif", nullptr);
    gdk_pixbuf_loader_write(loader, manyFrames().bytes(), manyFrames().length(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
  }
}

}  // namespace

BENCHMARK(BM_PlatformDecodesTheFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GdkPixbufDecodesEveryFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
