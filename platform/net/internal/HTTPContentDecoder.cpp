/*
 * Undoes the content codings of an HTTP body piece by piece with zlib. The factory parses the
 * header into codings and builds one inflating layer for each, last applied first; decode then
 * runs every piece through the layers, the output of one being the input of the next. Layers keep
 * their zlib state between calls, so pieces must arrive in order, and a failure is final for the
 * whole decoder.
 */
#include "platform/net/internal/HTTPContentDecoder.h"

#include <zlib.h>

#include <optional>

#include "platform/net/HTTPFieldList.h"

namespace {

// 15 is the largest window, 32 KB; adding 32 makes zlib detect a gzip or zlib header by itself.
constexpr int kGzipOrZlibWindow = 15 + 32;  // the header tells which
// A negative window size makes zlib expect no header and no checksum.
constexpr int kRawDeflateWindow = -15;

// The codings to undo, in the order applied; nothing when one is unknown.
std::optional<std::vector<std::string>> codingsToUndo(std::string_view contentEncoding) {
  std::vector<std::string> codings;
  for (const auto& element : HTTPFieldListElements(contentEncoding)) {
    std::string coding = HTTPFieldListElementName(element);
    if (coding == "identity") continue;
    if (coding != "gzip" && coding != "x-gzip" && coding != "deflate") return std::nullopt;
    codings.push_back(coding);
  }
  return codings;
}

// Whether two bytes open a zlib stream: deflate with a window zlib takes,
// and the check bits right.
bool startsZlibStream(std::uint8_t first, std::uint8_t second) {
  // For example 0x78 0x9C passes: the low four bits are 8, the high four are 7, and 0x789C is
  // 30876, which is 31 times 996.
  return (first & 0x0F) == 8 && (first >> 4) <= 7 && ((first << 8) | second) % 31 == 0;
}

}  // namespace

// One coding being undone. Layers are held by pointer so that the stream stays at one address, as
// zlib's state points back to it.
struct HTTPContentDecoder::Layer {
  explicit Layer(bool mayBeRawDeflate) : mayBeRawDeflate(mayBeRawDeflate) {}
  ~Layer() { inflateEnd(&z); }
  z_stream z{};
  // "deflate" is zlib-wrapped by the standard, raw by some servers; the
  // first bytes tell which.
  bool mayBeRawDeflate;
  bool started = false;
  bool ended = false;
};

bool HTTPContentDecoder::canDecodeContentEncoding(std::string_view contentEncoding) {
  return codingsToUndo(contentEncoding).has_value();
}

std::unique_ptr<HTTPContentDecoder> HTTPContentDecoder::decoderForContentEncoding(std::string_view contentEncoding) {
  auto codings = codingsToUndo(contentEncoding);
  // Null both for an unknown coding and when there is nothing to undo, as with "identity";
  // canDecodeContentEncoding tells the two apart.
  if (!codings || codings->empty()) return nullptr;
  std::unique_ptr<HTTPContentDecoder> decoder(new HTTPContentDecoder());
  // "deflate, gzip" means that gzip was applied last, so its layer comes first.
  for (auto coding = codings->rbegin(); coding != codings->rend(); ++coding) {
    auto layer = std::make_unique<Layer>(*coding == "deflate");
    if (inflateInit2(&layer->z, kGzipOrZlibWindow) != Z_OK) return nullptr;
    decoder->layers_.push_back(std::move(layer));
  }
  return decoder;
}

HTTPContentDecoder::HTTPContentDecoder() = default;

HTTPContentDecoder::~HTTPContentDecoder() = default;

// True once every layer has seen the end of its stream; false after the last piece means that the
// body was cut short.
bool HTTPContentDecoder::isComplete() const {
  for (const auto& layer : layers_) {
    if (!layer->ended) return false;
  }
  return true;
}

// Null means failure, now or in an earlier call. An empty result is no failure: the piece may have
// held only header bytes, or too little for any output yet.
std::shared_ptr<NSData> HTTPContentDecoder::decode(const std::uint8_t* bytes, std::size_t length) {
  if (failed_) return nullptr;
  std::vector<std::uint8_t> input(bytes, bytes + length);
  for (auto& layer : layers_) {
    std::vector<std::uint8_t> output;
    if (layer->ended || input.empty()) {
      input.clear();
      continue;
    }
    z_stream& z = layer->z;
    if (!layer->started) {
      layer->started = true;
      if (layer->mayBeRawDeflate && (input.size() < 2 || !startsZlibStream(input[0], input[1]))) {
        // The state set up by the factory is released before the stream is zeroed, or its memory
        // would leak.
        inflateEnd(&z);
        z = z_stream{};
        if (inflateInit2(&z, kRawDeflateWindow) != Z_OK) {
          failed_ = true;
          return nullptr;
        }
      }
    }
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(input.size());
    std::uint8_t buffer[65536];
    // One piece may inflate to far more than the buffer, so zlib is called until the input is used
    // up, collecting up to 64 KB each time.
    while (z.avail_in > 0 && !layer->ended) {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      int status = inflate(&z, Z_NO_FLUSH);
      output.insert(output.end(), buffer, buffer + (sizeof buffer - z.avail_out));
      if (status == Z_STREAM_END) {
        layer->ended = true;
      } else if (status == Z_BUF_ERROR) {
        // No progress possible: zlib wants more input than this piece had.
        break;
      } else if (status != Z_OK) {
        failed_ = true;
        return nullptr;
      }
    }
    // What zlib still holds once the input is used up.
    while (!layer->ended) {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      int status = inflate(&z, Z_NO_FLUSH);
      std::size_t produced = sizeof buffer - z.avail_out;
      output.insert(output.end(), buffer, buffer + produced);
      if (status == Z_STREAM_END) layer->ended = true;
      if (produced < sizeof buffer || (status != Z_OK && status != Z_STREAM_END)) break;
    }
    input = std::move(output);
  }
  return std::make_shared<NSData>(std::move(input));
}
