#pragma once
// Bodies compressed as servers send them, for the tests of what a client
// has to undo.

#include <zlib.h>

#include <string>
#include <string_view>

// The bytes deflated with zlib's window bits: 31 for gzip framing, 15 for
// zlib-wrapped deflate, -15 for raw deflate.
inline std::string deflatedWithWindow(std::string_view bytes, int windowBits) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The bytes in gzip framing, as a server sends a gzip-encoded body.
inline std::string gzipped(std::string_view bytes) { return deflatedWithWindow(bytes, 31); }
