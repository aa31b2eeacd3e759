#pragma once
// Undoes the gzip or deflate content coding of a response body, piece by
// piece, for URL loading (which, unlike the read stream, hands bodies over
// decoded).

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSData.h"

class HTTPContentDecoder {
 public:
  // A decoder for the "Content-Encoding" value, or nothing when the body
  // needs no decoding (identity, or a coding this decoder does not know,
  // which is then handed over as received).
  static std::unique_ptr<HTTPContentDecoder> decoderForContentEncoding(std::string_view contentEncoding);
  ~HTTPContentDecoder();
  // The decoded bytes of the next piece; nothing when the body is corrupt.
  std::shared_ptr<NSData> decode(const std::uint8_t* bytes, std::size_t length);
  // Whether the coded body ended properly (a cut-off body did not).
  bool isComplete() const { return ended_; }

 private:
  HTTPContentDecoder();
  struct Stream;
  std::unique_ptr<Stream> stream_;
  bool ended_ = false;
  bool failed_ = false;
};
