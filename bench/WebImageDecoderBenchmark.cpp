// A batch of JPEG photographs (eight of each size) decoded two ways in the
// same run: through the image decoder's road (the bytes decoded into an
// image on the main thread, as the photo model gets them, then handed to
// the decoder, whose redraw into a bitmap runs on its queue while the main
// thread decodes the next picture; timed until every answer has come back
// on the main thread) and with gdk-pixbuf directly (one loader per picture
// on the main thread). Both keep the batch's pictures until the batch is
// done, as a gallery keeps what it decoded. Compare the real times per size.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "bench/support/MainLoop.h"
#include "bench/support/Photograph.h"
#include "platform/foundation/NSData.h"
#include "platform/graphics/UIImage.h"
#include "webimage/PXWebImageDecoder.h"

namespace {

constexpr int kPicturesPerSize = 8;

const std::vector<std::shared_ptr<NSData>>& batch(int width) {
  static auto* batches = new std::map<int, std::vector<std::shared_ptr<NSData>>>();
  auto& pictures = (*batches)[width];
  if (pictures.empty()) {
    for (int i = 0; i < kPicturesPerSize; ++i) pictures.push_back(photographJPEG(width, width * 3 / 4, i));
  }
  return pictures;
}

class CountingDelegate : public NSObject, public PXWebImageDecoderDelegate {
 public:
  void imageDecoderDidFinishDecodingImage(PXWebImageDecoder*, UIImagePtr image,
                                          std::shared_ptr<NSDictionary>) override {
    ++answers;
    if (image && image->pixelWidth() > 0) pictures.push_back(image);
  }
  int answers = 0;
  std::vector<UIImagePtr> pictures;
};

// Each answers whether every picture of the batch decoded.
bool decodeThroughTheDecoder(const std::vector<std::shared_ptr<NSData>>& pictures) {
  auto decoder = PXWebImageDecoder::sharedImageDecoder();
  auto delegate = std::make_shared<CountingDelegate>();
  for (const auto& bytes : pictures) decoder->decodeImage(UIImage::imageWithData(bytes), delegate, nullptr);
  runMainLoopUntil([&] { return delegate->answers == int(pictures.size()); }, 60);
  return delegate->pictures.size() == pictures.size();
}

bool decodeDirectly(const std::vector<std::shared_ptr<NSData>>& pictures) {
  std::vector<GdkPixbuf*> decoded;
  for (const auto& bytes : pictures) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool ok = gdk_pixbuf_loader_write(loader, bytes->bytes(), bytes->length(), nullptr);
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    if (GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
      decoded.push_back(GDK_PIXBUF(g_object_ref(pixbuf)));
    }
    g_object_unref(loader);
  }
  bool complete = decoded.size() == pictures.size();
  for (GdkPixbuf* pixbuf : decoded) g_object_unref(pixbuf);
  return complete;
}

void timeBatches(benchmark::State& state, bool (*decode)(const std::vector<std::shared_ptr<NSData>>&)) {
  const auto& pictures = batch(int(state.range(0)));
  for (auto _ : state) {
    if (!decode(pictures)) {
      state.SkipWithError("a picture did not decode");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * pictures.size());
}

void BM_DecoderRoad(benchmark::State& state) { timeBatches(state, decodeThroughTheDecoder); }
void BM_GdkPixbufDirect(benchmark::State& state) { timeBatches(state, decodeDirectly); }

}  // namespace

BENCHMARK(BM_DecoderRoad)->Arg(320)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GdkPixbufDirect)->Arg(320)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both roads take and give back hundreds of megabytes; the C library's
// allocator adapts its thresholds to the first large blocks it sees, so
// whichever road ran second would find memory kept mapped for it. One
// untimed batch of each road and size first puts both in the same state.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int width : {320, 1024, 2048}) {
    decodeThroughTheDecoder(batch(width));
    decodeDirectly(batch(width));
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
