#pragma once
// Gzip-framed deflate of byte pieces, whole data or files.

#include <cstdint>
#include <memory>
#include <string>

#include <zlib.h>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"

class RQDataCompressor : public NSObject {
 public:
  RQDataCompressor();
  ~RQDataCompressor() override;
  NS_DECLARE_CLASS(RQDataCompressor)

  // A compressor whose stream is already set up (not ready when zlib refused).
  static std::shared_ptr<RQDataCompressor> compressor();
  // The gzip form of the whole data; nil without error for empty data.
  static std::shared_ptr<NSData> compressData(const NSData* data, NSErrorPtr* error);
  static bool compressDataFromFile(const std::string& sourcePath, const std::string& destinationPath, NSErrorPtr* error);
  static NSErrorPtr deflateErrorWithCode(int code);

  bool streamReady() const { return streamReady_; }
  NSErrorPtr setupStream();
  NSErrorPtr closeStream();
  // The output of this piece; nil without error for an empty piece.
  std::shared_ptr<NSData> compressBytes(const std::uint8_t* bytes, std::uint64_t length, NSErrorPtr* error,
                                        bool shouldFinish);

 private:
  bool streamReady_ = false;
  z_stream zStream_{};
};
