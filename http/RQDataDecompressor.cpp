/*
 * Inflates a stream piece by piece, keeping the zlib state and the position between gzip members
 * from one call to the next. uncompressBytes alternates between inflateMember, which runs until
 * the input or the member ends, and startNextMember, which looks for the gzip magic number even
 * when it is split over two pieces. An object made for the "deflate" coding first picks zlib or
 * raw framing from its first piece. closeStream must be asked at the end, because only it reports
 * a stream that was cut short.
 */
#include "http/RQDataDecompressor.h"

#include <algorithm>

#include "http/RQHTTPRequestError.h"
#include "http/RQZlibFileTransform.h"
#include "platform/foundation/NSFormat.h"

namespace {

// The first two bytes of every gzip member.
constexpr Bytef kGzipMagic[] = {0x1f, 0x8b};
constexpr int kRawDeflateWindowBits = -15;

// Deflate with a window zlib takes, and the header's check bits right.
bool opensZlibStream(const std::uint8_t* bytes, std::uint64_t length) {
  // For 0x78 0x9C the low four bits are 8, the high four are 7, and 0x789C is 30876, which is 31 *
  // 996, so the pair passes.
  return length >= 2 && (bytes[0] & 0x0F) == 8 && (bytes[0] >> 4) <= 7 && ((bytes[0] << 8) | bytes[1]) % 31 == 0;
}

}  // namespace

RQDataDecompressor::RQDataDecompressor() = default;

RQDataDecompressor::~RQDataDecompressor() {
  if (streamReady_) closeStream();
}

std::shared_ptr<RQDataDecompressor> RQDataDecompressor::decompressor() {
  auto decompressor = std::make_shared<RQDataDecompressor>();
  decompressor->setupStream();
  return decompressor;
}

std::shared_ptr<RQDataDecompressor> RQDataDecompressor::deflateDecompressor() {
  auto decompressor = RQDataDecompressor::decompressor();
  decompressor->mayBeRawDeflate_ = true;
  return decompressor;
}

void RQDataDecompressor::takeRawDeflateUnlessZlib(const std::uint8_t* bytes, std::uint64_t length) {
  if (opensZlibStream(bytes, length)) return;
  // The state was set up for wrapped input, so it is freed and built again for raw. If that fails,
  // streamReady_ turns false and uncompressBytes reports Z_STREAM_ERROR.
  inflateEnd(&zStream_);
  zStream_ = z_stream{};
  int status = inflateInit2(&zStream_, kRawDeflateWindowBits);
  streamReady_ = status == Z_OK;
}

NSErrorPtr RQDataDecompressor::inflateErrorWithCode(int code) {
  return RQHTTPRequestErrorMake(RQCompressionError, stringWithFormat("Decompression of data failed with code %d", code));
}

NSErrorPtr RQDataDecompressor::setupStream() {
  if (streamReady_) return nullptr;
  zStream_ = z_stream{};
  // Adding 32 to the window bits of 15 makes zlib detect a gzip or a zlib header by itself.
  int status = inflateInit2(&zStream_, 15 + 32);
  if (status != Z_OK) return inflateErrorWithCode(status);
  streamReady_ = true;
  // mayBeRawDeflate_ is not reset, so a reopened "deflate" stream tests its first bytes again.
  tookInput_ = false;
  inMember_ = false;
  betweenMembers_ = false;
  sawMagicStart_ = false;
  ignoringRest_ = false;
  return nullptr;
}

NSErrorPtr RQDataDecompressor::closeStream() {
  if (!streamReady_) return nullptr;
  streamReady_ = false;
  int status = inflateEnd(&zStream_);
  if (status != Z_OK) return inflateErrorWithCode(status);
  // zlib's own word for input that stopped before the stream's end.
  if (inMember_) return inflateErrorWithCode(Z_BUF_ERROR);
  return nullptr;
}

std::shared_ptr<NSData> RQDataDecompressor::uncompressBytes(const std::uint8_t* bytes, std::uint64_t length,
                                                            NSErrorPtr* error) {
  if (length == 0) return nullptr;
  if (mayBeRawDeflate_ && !tookInput_ && streamReady_) takeRawDeflateUnlessZlib(bytes, length);
  // Set after the test above, which must run once only: later pieces start in mid-stream, where
  // two bytes say nothing about the framing.
  tookInput_ = true;
  if (!streamReady_) {
    if (error) *error = inflateErrorWithCode(Z_STREAM_ERROR);
    return nullptr;
  }
  std::size_t half = length / 2;
  std::size_t growth = std::max<std::size_t>(half, 1);
  // 1000 bytes of input get 1500 of output, then 500 more whenever that is full.
  std::vector<std::uint8_t> output(length + half);
  std::size_t produced = 0;
  std::size_t at = 0;
  while (at < length && !ignoringRest_) {
    if (betweenMembers_ && !startNextMember(bytes, length, at)) break;
    if (at == length) break;
    int status = inflateMember(bytes + at, length - at, output, produced, growth);
    // Z_NEED_DICT also lands here: a stream that wants a preset dictionary is an error. Output
    // already gained in this call is dropped with it.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      if (error) *error = inflateErrorWithCode(status);
      return nullptr;
    }
    // avail_in is what inflateMember left over. It is 0 unless a member ended inside the piece; if
    // 1000 bytes hold a member of 600, at becomes 600 and the next pass looks for another member
    // there.
    at = length - zStream_.avail_in;
  }
  output.resize(produced);
  return std::make_shared<NSData>(std::move(output));
}

int RQDataDecompressor::inflateMember(const std::uint8_t* bytes, std::size_t length, std::vector<std::uint8_t>& output,
                                      std::size_t& produced, std::size_t growth) {
  zStream_.next_in = const_cast<Bytef*>(bytes);
  zStream_.avail_in = static_cast<uInt>(length);
  inMember_ = true;
  for (;;) {
    if (produced == output.size()) output.resize(output.size() + growth);
    zStream_.next_out = output.data() + produced;
    zStream_.avail_out = static_cast<uInt>(output.size() - produced);
    int status = inflate(&zStream_, Z_NO_FLUSH);
    produced = output.size() - zStream_.avail_out;
    if (status == Z_STREAM_END) {
      inMember_ = false;
      betweenMembers_ = true;
      return status;
    }
    // Z_BUF_ERROR means no progress was possible (for instance the output
    // was full); the loop grows the output and tries again, so it is no
    // failure. Output that zlib still holds once the input is used up is
    // drained now rather than being left for a later piece that may never
    // come: the loop ends only once zlib had room to spare.
    if ((status != Z_OK && status != Z_BUF_ERROR) || zStream_.avail_out != 0) return status;
  }
}

bool RQDataDecompressor::startNextMember(const std::uint8_t* bytes, std::size_t length, std::size_t& at) {
  if (!sawMagicStart_) {
    if (bytes[at] != kGzipMagic[0]) {
      ignoringRest_ = true;
      return false;
    }
    sawMagicStart_ = true;
    // If the piece ends on the first magic byte, betweenMembers_ stays set and the next piece is
    // checked for the second byte alone. A stream that closes at this point is no error, as
    // inMember_ is still false.
    if (++at == length) return true;
  }
  if (bytes[at] != kGzipMagic[1]) {
    ignoringRest_ = true;
    return false;
  }
  // Another member: zlib starts over, given the magic number's first byte,
  // which came before.
  inflateReset(&zStream_);
  betweenMembers_ = false;
  sawMagicStart_ = false;
  std::uint8_t unused = 0;
  zStream_.next_in = const_cast<Bytef*>(kGzipMagic);
  zStream_.avail_in = 1;
  // inflate refuses a null output pointer, hence the spare byte; a header byte produces no output.
  // The second magic byte is not consumed here: at still points to it, and inflateMember feeds it.
  zStream_.next_out = &unused;
  zStream_.avail_out = 1;
  inflate(&zStream_, Z_NO_FLUSH);
  inMember_ = true;
  return true;
}

std::shared_ptr<NSData> RQDataDecompressor::uncompressData(const NSData* data, NSErrorPtr* error) {
  if (!data || data->length() == 0) return nullptr;
  auto decompressor = RQDataDecompressor::decompressor();
  NSErrorPtr inflateError;
  auto result = decompressor->uncompressBytes(data->bytes(), data->length(), &inflateError);
  // Closing is what finds truncated input; it is skipped after an inflate error so that the first
  // error is the one returned.
  if (!inflateError) inflateError = decompressor->closeStream();
  if (inflateError) {
    if (error) *error = inflateError;
    return nullptr;
  }
  return result;
}

bool RQDataDecompressor::uncompressDataFromFile(const std::string& sourcePath, const std::string& destinationPath,
                                                NSErrorPtr* error) {
  auto decompressor = RQDataDecompressor::decompressor();
  RQZlibFileTransform transform;
  transform.operation = "Decompression";
  // The last-chunk flag is not needed, since inflate finds the end in the data itself.
  transform.transform = [&](const std::uint8_t* bytes, std::size_t length, bool, NSErrorPtr* chunkError) {
    return decompressor->uncompressBytes(bytes, length, chunkError);
  };
  transform.streamReady = [&] { return decompressor->streamReady(); };
  transform.closeStream = [&] { return decompressor->closeStream(); };
  return transform.run(sourcePath, destinationPath, error);
}
