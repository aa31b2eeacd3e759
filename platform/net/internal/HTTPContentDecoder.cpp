#include "platform/net/internal/HTTPContentDecoder.h"

#include <zlib.h>

#include "platform/net/HTTPHeaderFields.h"

struct HTTPContentDecoder::Stream {
  z_stream z{};
};

namespace {
std::string_view trimCodingName(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}
}  // namespace

std::unique_ptr<HTTPContentDecoder> HTTPContentDecoder::decoderForContentEncoding(std::string_view contentEncoding) {
  contentEncoding = trimCodingName(contentEncoding);
  bool known = equalsIgnoringCase(contentEncoding, "gzip") || equalsIgnoringCase(contentEncoding, "x-gzip") ||
               equalsIgnoringCase(contentEncoding, "deflate");
  if (!known) return nullptr;
  std::unique_ptr<HTTPContentDecoder> decoder(new HTTPContentDecoder());
  // 47: a gzip or a zlib header, detected from the data.
  if (inflateInit2(&decoder->stream_->z, 47) != Z_OK) return nullptr;
  return decoder;
}

HTTPContentDecoder::HTTPContentDecoder() : stream_(std::make_unique<Stream>()) {}

HTTPContentDecoder::~HTTPContentDecoder() { inflateEnd(&stream_->z); }

std::shared_ptr<NSData> HTTPContentDecoder::decode(const std::uint8_t* bytes, std::size_t length) {
  if (failed_) return nullptr;
  auto out = std::make_shared<NSMutableData>();
  if (ended_ || length == 0) return out;
  z_stream& z = stream_->z;
  z.next_in = const_cast<Bytef*>(bytes);
  z.avail_in = static_cast<uInt>(length);
  std::uint8_t buffer[65536];
  while (z.avail_in > 0 && !ended_) {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    int status = inflate(&z, Z_NO_FLUSH);
    out->appendBytes(buffer, sizeof buffer - z.avail_out);
    if (status == Z_STREAM_END) {
      ended_ = true;
    } else if (status == Z_BUF_ERROR) {
      // No progress possible: zlib wants more input than this piece had.
      break;
    } else if (status != Z_OK) {
      failed_ = true;
      return nullptr;
    }
  }
  return out;
}
