#pragma once
// Undoes the content codings a response lists in "Content-Encoding". The
// field is a list in the order the server applied the codings, names in
// any letter case; each is undone, the last first: gzip (also named
// x-gzip), deflate (zlib-wrapped, or raw as some servers send it); identity
// needs nothing. Piece by piece, or whole in memory or from file to file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "http/RQDataDecompressor.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"

class ResponseBodyDecoder {
 public:
  // The codings of the response, in lower case, identity left out.
  static std::vector<std::string> contentCodings(const NSDictionary* responseHeaders);
  // The first of the codings that cannot be undone; empty when there is none.
  static std::string firstCodingNotUndone(const std::vector<std::string>& codings);
  // The failure of a body with a coding that cannot be undone; nil when
  // every coding can be.
  static NSErrorPtr undecodableCodingError(const std::vector<std::string>& codings);

  // Decoding fails at once when one of the codings cannot be undone.
  explicit ResponseBodyDecoder(const std::vector<std::string>& codings);
  // The decoded bytes of the next piece (possibly empty while the streams
  // hold them back); nil with the error when the body is corrupt.
  std::shared_ptr<NSData> decode(const std::uint8_t* bytes, std::size_t length, NSErrorPtr* error);
  // Ends the streams; the error of a body that stopped before its end.
  NSErrorPtr close();

  // The decoded body; nil for an empty body or with the error.
  static std::shared_ptr<NSData> decodeData(const std::vector<std::string>& codings, const NSData* data,
                                            NSErrorPtr* error);
  static bool decodeFile(const std::vector<std::string>& codings, const std::string& sourcePath,
                         const std::string& destinationPath, NSErrorPtr* error);

 private:
  // The outermost coding (the last applied) first.
  std::vector<std::shared_ptr<RQDataDecompressor>> layers_;
  NSErrorPtr undecodable_;
  bool open_ = true;
};
