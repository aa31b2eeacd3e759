/*
 * Builds a gzip stream from byte pieces with one zlib deflate state per object. setupStream must
 * succeed before compressBytes is called; each call goes on where the previous one stopped, and
 * the last carries the finish flag that writes the trailer. closeStream frees the state and tells
 * whether the stream was finished. Two static helpers wrap this order for a single buffer and,
 * through callbacks handed to RQZlibFileTransform, for a file.
 */
#include "http/RQDataCompressor.h"

#include <algorithm>

#include "http/RQHTTPRequestError.h"
#include "http/RQZlibFileTransform.h"
#include "platform/foundation/NSFormat.h"

RQDataCompressor::RQDataCompressor() = default;

RQDataCompressor::~RQDataCompressor() {
  if (streamReady_) closeStream();
}

std::shared_ptr<RQDataCompressor> RQDataCompressor::compressor() {
  auto compressor = std::make_shared<RQDataCompressor>();
  // A setup failure is not returned; streamReady() staying false is the only sign of it.
  compressor->setupStream();
  return compressor;
}

NSErrorPtr RQDataCompressor::deflateErrorWithCode(int code) {
  return RQHTTPRequestErrorMake(RQCompressionError, stringWithFormat("Compression of data failed with code %d", code));
}

NSErrorPtr RQDataCompressor::setupStream() {
  if (streamReady_) return nullptr;
  zStream_ = z_stream{};
  // Adding 16 to the window bits of 15 selects the gzip wrapper instead of the zlib one.
  int status = deflateInit2(&zStream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  if (status != Z_OK) return deflateErrorWithCode(status);
  streamReady_ = true;
  return nullptr;
}

NSErrorPtr RQDataCompressor::closeStream() {
  if (!streamReady_) return nullptr;
  // Cleared before deflateEnd, so a second call or the destructor does not free the state again,
  // even after an error.
  streamReady_ = false;
  int status = deflateEnd(&zStream_);
  // Z_DATA_ERROR says the stream ended before its finish flag: what was
  // written is a truncated gzip stream, which the caller must not take as
  // whole, although the stream's resources are freed all the same.
  if (status != Z_OK) return deflateErrorWithCode(status);
  return nullptr;
}

std::shared_ptr<NSData> RQDataCompressor::compressBytes(const std::uint8_t* bytes, std::uint64_t length,
                                                        NSErrorPtr* error, bool shouldFinish) {
  // An empty piece never reaches deflate, so shouldFinish has no effect on it;
  // finishAfterFullChunk below ends a stream without input.
  if (length == 0) return nullptr;
  std::uint64_t half = length / 2;
  // For 1000 bytes the output starts at 500 and grows by 500 when full. For 1 byte it starts at 0,
  // and the minimum step of 1 still gives deflate room.
  std::uint64_t step = std::max<std::uint64_t>(half, 1);
  std::vector<std::uint8_t> output(half);
  zStream_.next_in = const_cast<Bytef*>(bytes);
  zStream_.avail_in = static_cast<uInt>(length);
  // total_out runs over the whole stream, so this call's output is the difference from here.
  uLong startTotal = zStream_.total_out;
  int status = Z_OK;
  do {
    std::size_t produced = zStream_.total_out - startTotal;
    if (produced >= output.size()) output.resize(output.size() + step);
    zStream_.next_out = output.data() + produced;
    zStream_.avail_out = static_cast<uInt>(output.size() - produced);
    status = deflate(&zStream_, shouldFinish ? Z_FINISH : Z_NO_FLUSH);
    if (status == Z_STREAM_END) break;
    // Z_BUF_ERROR only says no progress was possible in this call; the loop
    // goes on with more output space or ends when there is nothing left.
    if (status != Z_OK && status != Z_BUF_ERROR) {
      if (error) *error = deflateErrorWithCode(status);
      return nullptr;
    }
  } while (zStream_.avail_out == 0);
  // Without the finish flag zlib may hold data back for later calls, so the result can be empty
  // though input was taken.
  output.resize(zStream_.total_out - startTotal);
  return std::make_shared<NSData>(std::move(output));
}

std::shared_ptr<NSData> RQDataCompressor::compressData(const NSData* data, NSErrorPtr* error) {
  if (!data || data->length() == 0) return nullptr;
  auto compressor = RQDataCompressor::compressor();
  NSErrorPtr compressError;
  auto result = compressor->compressBytes(data->bytes(), data->length(), &compressError, true);
  if (compressError) {
    if (error) *error = compressError;
    return nullptr;
  }
  return result;
}

bool RQDataCompressor::compressDataFromFile(const std::string& sourcePath, const std::string& destinationPath,
                                            NSErrorPtr* error) {
  auto compressor = RQDataCompressor::compressor();
  RQZlibFileTransform transform;
  transform.operation = "Compression";
  transform.transform = [&](const std::uint8_t* bytes, std::size_t length, bool isLast, NSErrorPtr* chunkError) {
    return compressor->compressBytes(bytes, length, chunkError, isLast);
  };
  transform.finishAfterFullChunk = [&](NSErrorPtr* finishError) -> std::shared_ptr<NSData> {
    // No chunk carried the finish flag: end the gzip member with no input.
    std::vector<std::uint8_t> output(64);
    std::size_t produced = 0;
    // deflate has only its held-back output and the trailer left to write, so it gets no input.
    compressor->zStream_.next_in = nullptr;
    compressor->zStream_.avail_in = 0;
    for (;;) {
      compressor->zStream_.next_out = output.data() + produced;
      compressor->zStream_.avail_out = static_cast<uInt>(output.size() - produced);
      int status = deflate(&compressor->zStream_, Z_FINISH);
      // Counted from the buffer, since total_out includes the earlier chunks. If 150 bytes are
      // due, the passes fill 64 and 128, then end in a buffer of 256 with produced at 150.
      produced = output.size() - compressor->zStream_.avail_out;
      if (status == Z_STREAM_END) break;
      if (status != Z_OK && status != Z_BUF_ERROR) {
        *finishError = deflateErrorWithCode(status);
        return nullptr;
      }
      output.resize(output.size() * 2);
    }
    output.resize(produced);
    return std::make_shared<NSData>(std::move(output));
  };
  transform.streamReady = [&] { return compressor->streamReady(); };
  transform.closeStream = [&] { return compressor->closeStream(); };
  return transform.run(sourcePath, destinationPath, error);
}
