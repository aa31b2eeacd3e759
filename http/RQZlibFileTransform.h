#pragma once
// The file-to-file loop shared by the compressor and the decompressor: read
// the source in 256 KiB chunks, hand each to `transform`, write its output.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"

struct RQZlibFileTransform {
  // "Compression" or "Decompression", the first word of every error text.
  std::string operation;
  // Processes one chunk; `isLastChunk` is set for a chunk shorter than the
  // chunk size. Returns the output (possibly nil) or sets the error.
  std::function<std::shared_ptr<NSData>(const std::uint8_t*, std::size_t, bool isLastChunk, NSErrorPtr*)> transform;
  // Called once the source ended right after a full chunk; may add output.
  std::function<std::shared_ptr<NSData>(NSErrorPtr*)> finishAfterFullChunk;
  std::function<bool()> streamReady;
  std::function<NSErrorPtr()> closeStream;

  static constexpr std::size_t kChunkSize = 262144;
  bool run(const std::string& sourcePath, const std::string& destinationPath, NSErrorPtr* error) const;
};
