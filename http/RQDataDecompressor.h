#pragma once
// Inflation of gzip- or zlib-framed byte pieces, whole data or files.

#include <cstdint>
#include <memory>
#include <string>

#include <zlib.h>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"

class RQDataDecompressor : public NSObject {
 public:
  RQDataDecompressor();
  ~RQDataDecompressor() override;
  NS_DECLARE_CLASS(RQDataDecompressor)

  static std::shared_ptr<RQDataDecompressor> decompressor();
  // The inflated data; nil for empty data or on an error.
  static std::shared_ptr<NSData> uncompressData(const NSData* data, NSErrorPtr* error);
  static bool uncompressDataFromFile(const std::string& sourcePath, const std::string& destinationPath,
                                     NSErrorPtr* error);
  static NSErrorPtr inflateErrorWithCode(int code);

  bool streamReady() const { return streamReady_; }
  NSErrorPtr setupStream();
  NSErrorPtr closeStream();
  // The output of this piece (possibly empty while zlib holds it back); nil
  // for an empty piece or on an error.
  std::shared_ptr<NSData> uncompressBytes(const std::uint8_t* bytes, std::uint64_t length, NSErrorPtr* error);

 private:
  bool streamReady_ = false;
  bool streamEnded_ = false;
  z_stream zStream_{};
};
