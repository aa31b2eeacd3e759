#pragma once
// Undoes the content codings of a response body, piece by piece, for URL
// loading (which, unlike the read stream, hands bodies over decoded).
// "Content-Encoding" is a list, in the order the server applied the
// codings; each is undone, the last first: gzip (also named x-gzip),
// deflate (zlib-wrapped, or raw as some servers send it) and identity.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSData.h"

class HTTPContentDecoder {
 public:
  // Whether every coding of the "Content-Encoding" value is one this
  // decoder undoes.
  static bool canDecodeContentEncoding(std::string_view contentEncoding);
  // A decoder for the value, or nothing when the body needs no decoding
  // (identity only) or holds a coding this decoder cannot undo.
  static std::unique_ptr<HTTPContentDecoder> decoderForContentEncoding(std::string_view contentEncoding);
  ~HTTPContentDecoder();
  // The decoded bytes of the next piece; nothing when the body is corrupt.
  std::shared_ptr<NSData> decode(const std::uint8_t* bytes, std::size_t length);
  // Whether the coded body ended properly (a cut-off body did not).
  bool isComplete() const;

 private:
  HTTPContentDecoder();
  struct Layer;
  // The outermost coding (the last applied) first.
  std::vector<std::unique_ptr<Layer>> layers_;
  bool failed_ = false;
};
