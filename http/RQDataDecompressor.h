#pragma once
// Inflation of gzip- or zlib-framed byte pieces, whole data or files. A
// gzip stream may hold several members one after the other: each is
// inflated in turn. Bytes after the last member that start no new member
// are ignored.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
  // For the "deflate" content coding, which servers send zlib-wrapped or,
  // against the standard, raw: the first bytes tell which.
  static std::shared_ptr<RQDataDecompressor> deflateDecompressor();
  // The inflated data; nil for empty data or on an error.
  static std::shared_ptr<NSData> uncompressData(const NSData* data, NSErrorPtr* error);
  static bool uncompressDataFromFile(const std::string& sourcePath, const std::string& destinationPath,
                                     NSErrorPtr* error);
  static NSErrorPtr inflateErrorWithCode(int code);

  bool streamReady() const { return streamReady_; }
  NSErrorPtr setupStream();
  // Also the error of a stream that stops before its end: the bytes fed so
  // far were cut short, and what they gave is not the whole body.
  NSErrorPtr closeStream();
  // The output of this piece (possibly empty while zlib holds it back); nil
  // for an empty piece or on an error.
  std::shared_ptr<NSData> uncompressBytes(const std::uint8_t* bytes, std::uint64_t length, NSErrorPtr* error);

 private:
  // Inflates the input into `output` from `produced` on, until the input
  // is used up or the member ends; answers the zlib status that stopped it.
  int inflateMember(const std::uint8_t* bytes, std::size_t length, std::vector<std::uint8_t>& output,
                    std::size_t& produced, std::size_t growth);
  // Between members: takes the bytes that may start the next one. NO when
  // they do not, and everything from here on is ignored.
  bool startNextMember(const std::uint8_t* bytes, std::size_t length, std::size_t& at);

  // Before the first bytes: switches to raw deflate unless they open a
  // zlib stream.
  void takeRawDeflateUnlessZlib(const std::uint8_t* bytes, std::uint64_t length);

  bool streamReady_ = false;
  bool mayBeRawDeflate_ = false;
  bool tookInput_ = false;
  // Input of a member has been taken and its end not yet met.
  bool inMember_ = false;
  // A member has ended; the next bytes may start another.
  bool betweenMembers_ = false;
  // The first byte of the gzip magic number has come after a member.
  bool sawMagicStart_ = false;
  bool ignoringRest_ = false;
  z_stream zStream_{};
};
