#include "http/RQDataDecompressor.h"

#include <algorithm>

#include "http/RQHTTPRequestError.h"
#include "http/RQZlibFileTransform.h"
#include "platform/foundation/NSFormat.h"

RQDataDecompressor::RQDataDecompressor() = default;

RQDataDecompressor::~RQDataDecompressor() {
  if (streamReady_) closeStream();
}

std::shared_ptr<RQDataDecompressor> RQDataDecompressor::decompressor() {
  auto decompressor = std::make_shared<RQDataDecompressor>();
  decompressor->setupStream();
  return decompressor;
}

NSErrorPtr RQDataDecompressor::inflateErrorWithCode(int code) {
  return RQHTTPRequestErrorMake(RQCompressionError, stringWithFormat("Decompression of data failed with code %d", code));
}

NSErrorPtr RQDataDecompressor::setupStream() {
  if (streamReady_) return nullptr;
  zStream_ = z_stream{};
  int status = inflateInit2(&zStream_, 15 + 32);
  if (status != Z_OK) return inflateErrorWithCode(status);
  streamReady_ = true;
  streamEnded_ = false;
  return nullptr;
}

NSErrorPtr RQDataDecompressor::closeStream() {
  if (!streamReady_) return nullptr;
  streamReady_ = false;
  int status = inflateEnd(&zStream_);
  if (status != Z_OK) return inflateErrorWithCode(status);
  return nullptr;
}

std::shared_ptr<NSData> RQDataDecompressor::uncompressBytes(const std::uint8_t* bytes, std::uint64_t length,
                                                            NSErrorPtr* error) {
  if (length == 0) return nullptr;
  std::uint64_t half = length / 2;
  std::uint64_t step = std::max<std::uint64_t>(half, 1);
  std::vector<std::uint8_t> output(length + half);
  // Bytes after the end of the compressed stream are ignored.
  if (streamEnded_) return std::make_shared<NSData>();
  zStream_.next_in = const_cast<Bytef*>(bytes);
  zStream_.avail_in = static_cast<uInt>(length);
  uLong startTotal = zStream_.total_out;
  while (zStream_.avail_in != 0) {
    std::size_t produced = zStream_.total_out - startTotal;
    if (produced >= output.size()) output.resize(output.size() + step);
    zStream_.next_out = output.data() + produced;
    zStream_.avail_out = static_cast<uInt>(output.size() - produced);
    int status = inflate(&zStream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      streamEnded_ = true;
      break;
    }
    // Z_BUF_ERROR means no progress was possible (for instance the output was
    // full); the loop grows the output and tries again, so it is no failure.
    if (status != Z_OK && status != Z_BUF_ERROR) {
      if (error) *error = inflateErrorWithCode(status);
      return nullptr;
    }
  }
  // Output that zlib still holds once the input is used up is drained now
  // rather than being left for a later piece that may never come.
  while (!streamEnded_ && zStream_.avail_out == 0) {
    std::size_t produced = zStream_.total_out - startTotal;
    output.resize(output.size() + step);
    zStream_.next_out = output.data() + produced;
    zStream_.avail_out = static_cast<uInt>(output.size() - produced);
    int status = inflate(&zStream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) streamEnded_ = true;
    else if (status == Z_BUF_ERROR) break;
    else if (status != Z_OK) {
      if (error) *error = inflateErrorWithCode(status);
      return nullptr;
    }
  }
  output.resize(zStream_.total_out - startTotal);
  return std::make_shared<NSData>(std::move(output));
}

std::shared_ptr<NSData> RQDataDecompressor::uncompressData(const NSData* data, NSErrorPtr* error) {
  if (!data || data->length() == 0) return nullptr;
  auto decompressor = RQDataDecompressor::decompressor();
  NSErrorPtr inflateError;
  auto result = decompressor->uncompressBytes(data->bytes(), data->length(), &inflateError);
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
  transform.transform = [&](const std::uint8_t* bytes, std::size_t length, bool, NSErrorPtr* chunkError) {
    return decompressor->uncompressBytes(bytes, length, chunkError);
  };
  transform.streamReady = [&] { return decompressor->streamReady(); };
  transform.closeStream = [&] { return decompressor->closeStream(); };
  return transform.run(sourcePath, destinationPath, error);
}
