/*
 * Checks gzip compression and decompression in memory, in pieces and from file to file, with zlib
 * itself as the independent judge of the format. Reproducible sample bytes are compressed,
 * sometimes damaged or joined, then inflated and compared with the source. In-memory calls return
 * the result or null and report failure through an error pointer, so the tests look at both.
 * Piecewise tests keep one stream object across calls and close it at the end, because only
 * closing can tell that a stream stopped early. File tests write temporary files and remove them
 * when they finish.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "http/RQDataCompressor.h"
#include "http/RQDataDecompressor.h"
#include "http/RQHTTPRequestError.h"

namespace {

// The fixed seed makes each run produce the same bytes. Blocks of 1024 alternate: index 1023 is in
// block 0 and gets 'a' + 1, index 1024 is in block 1 and gets a random byte, index 2048 is
// repetitive again. Sizes up to 1024 therefore hold no random bytes, and the seed changes nothing
// in them.
std::vector<std::uint8_t> sampleBytes(std::size_t size, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> bytes(size);
  // Half random, half repetitive, so the stream both grows and shrinks.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = (i / 1024) % 2 ? static_cast<std::uint8_t>(rng()) : 'a' + i % 7;
  return bytes;
}

// Produces the zlib format (short header, deflate data, Adler-32) rather than gzip, since that is
// what zlib's compress() writes.
std::vector<std::uint8_t> zlibFramed(const std::vector<std::uint8_t>& bytes) {
  // The bound is the largest output compress() can need, so it cannot run out of room. The call
  // then overwrites size with the length really written, and the resize drops the unused tail.
  uLongf size = compressBound(bytes.size());
  std::vector<std::uint8_t> out(size);
  compress(out.data(), &size, bytes.data(), bytes.size());
  out.resize(size);
  return out;
}

// The process id keeps test programs running at the same time apart. Within one process the same
// name gives the same path, so files in use together need different names.
std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("gzip-test-" + std::to_string(::getpid()) + "-" + name)).string();
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before a test reads it. Empty input still creates the file, or truncates an existing
  // one.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces are the end-of-stream iterator. A file that cannot be opened gives an empty
  // vector, not a failure.
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(Gzip, RoundTripsInMemoryAndOnePieceByte) {
  // 1 and 2 are the smallest non-empty inputs, 1000 is purely repetitive, and 300000 mixes many
  // repetitive and random blocks.
  for (std::size_t size : {1u, 2u, 1000u, 300000u}) {
    NSData source(sampleBytes(size));
    NSErrorPtr error;
    auto compressed = RQDataCompressor::compressData(&source, &error);
    ASSERT_TRUE(compressed) << size;
    EXPECT_FALSE(error);
    EXPECT_EQ(compressed->bytes()[0], 0x1f);  // gzip magic
    EXPECT_EQ(compressed->bytes()[1], 0x8b);
    auto restored = RQDataDecompressor::uncompressData(compressed.get(), &error);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->vector(), source.vector()) << size;
  }
}

// A null result alone does not mean failure: for empty input both directions return null and leave
// the error unset, so callers have to check the error to tell the cases apart.
TEST(Gzip, EmptyInputGivesNilWithoutError) {
  NSData empty;
  NSErrorPtr error;
  EXPECT_FALSE(RQDataCompressor::compressData(&empty, &error));
  EXPECT_FALSE(RQDataDecompressor::uncompressData(&empty, &error));
  EXPECT_FALSE(error);
}

// The call takes no format argument, so the decompressor has to recognise zlib framing from the
// data itself.
TEST(Gzip, InflatesZlibFraming) {
  auto source = sampleBytes(50000);
  NSData framed(zlibFramed(source));
  NSErrorPtr error;
  auto restored = RQDataDecompressor::uncompressData(&framed, &error);
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->vector(), source);
}

// The text starts with 0x74, which is neither the first gzip byte 0x1f nor a zlib header, whose
// low four bits must be 8 for deflate. Inflation stops there with Z_DATA_ERROR, the -3 in the
// message.
TEST(Gzip, PlainTextFailsWithDataError) {
  auto plain = NSData::dataWithString("this is not compressed at all");
  NSErrorPtr error;
  EXPECT_FALSE(RQDataDecompressor::uncompressData(plain.get(), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), RQHTTPRequestErrorDomain);
  EXPECT_EQ(error->code(), 11);
  EXPECT_EQ(error->localizedDescription(), "Decompression of data failed with code -3");
}

TEST(Gzip, PiecewiseInflationMatchesWholeForAnyPieceSize) {
  NSData source(sampleBytes(200000, 3));
  auto compressed = RQDataCompressor::compressData(&source, nullptr);
  ASSERT_TRUE(compressed);
  for (std::size_t piece : {1u, 7u, 100u, 4096u, 65536u}) {
    auto decompressor = RQDataDecompressor::decompressor();
    std::vector<std::uint8_t> out;
    for (std::size_t at = 0; at < compressed->length(); at += piece) {
      // A fresh error for each piece, so a failure is tied to the call that made it.
      NSErrorPtr error;
      auto part = decompressor->uncompressBytes(compressed->bytes() + at,
                                                std::min(piece, compressed->length() - at), &error);
      ASSERT_FALSE(error) << piece;
      // A null part without an error is normal: with pieces of one byte, the ten header bytes
      // produce no output at all.
      if (part) out.insert(out.end(), part->vector().begin(), part->vector().end());
    }
    EXPECT_EQ(out, source.vector()) << piece;
  }
}

TEST(Gzip, HighlyCompressibleSmallPieceDoesNotFailOnFullOutput) {
  // 1 MB of zeros compresses to about a kilobyte: every piece of it inflates
  // to far more than the piece-sized buffer, which must grow, not fail.
  NSData zeros(std::vector<std::uint8_t>(1 << 20, 0));
  auto compressed = RQDataCompressor::compressData(&zeros, nullptr);
  auto decompressor = RQDataDecompressor::decompressor();
  NSErrorPtr error;
  // The whole stream goes in with one call, so that call has to return all 1,048,576 bytes; no
  // later call could deliver a remainder.
  auto out = decompressor->uncompressBytes(compressed->bytes(), compressed->length(), &error);
  EXPECT_FALSE(error);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->length(), zeros.length());
}

TEST(Gzip, ClosingACompressorBeforeItsFinishReportsTheTruncatedStream) {
  auto source = sampleBytes(1000);
  auto unfinished = RQDataCompressor::compressor();
  NSErrorPtr error;
  // The last argument false says more input may follow, so the gzip trailer is not written yet.
  unfinished->compressBytes(source.data(), source.size(), &error, false);
  ASSERT_FALSE(error);
  auto closing = unfinished->closeStream();
  ASSERT_TRUE(closing) << "a gzip stream without its end must not pass for whole";
  EXPECT_EQ(closing->code(), RQCompressionError);
  // The stream is released even when closing reports an error.
  EXPECT_FALSE(unfinished->streamReady());

  auto finished = RQDataCompressor::compressor();
  finished->compressBytes(source.data(), source.size(), &error, true);
  ASSERT_FALSE(error);
  EXPECT_FALSE(finished->closeStream());
  // Closing again must be harmless and must not repeat or invent an error.
  EXPECT_FALSE(finished->closeStream()) << "a closed stream has nothing left to end";
}

TEST(Gzip, FileOfExactChunkMultipleIsCompleteGzipMember) {
  // 524288 bytes divide evenly into chunks of 262144, so a loop reading such chunks meets no short
  // last one to mark the end, yet the trailer must still be written.
  auto source = sampleBytes(2 * 262144, 11);
  auto src = tempPath("src"), gz = tempPath("src.gz"), back = tempPath("back");
  writeBytes(src, source);
  NSErrorPtr error;
  ASSERT_TRUE(RQDataCompressor::compressDataFromFile(src, gz, &error)) << (error ? error->description() : "");
  // zlib's own gzip reader must accept it as a complete member.
  gzFile file = gzopen(gz.c_str(), "rb");
  // Ten spare bytes let surplus output show up as a count larger than the source.
  std::vector<std::uint8_t> viaGz(source.size() + 10);
  int count = gzread(file, viaGz.data(), static_cast<unsigned>(viaGz.size()));
  int errnum = 0;
  // gzread can hand over data from a truncated file and leave the problem only in the error state.
  // It has to be read before gzclose, which frees the handle.
  gzerror(file, &errnum);
  gzclose(file);
  EXPECT_EQ(errnum, Z_OK);
  ASSERT_EQ(count, static_cast<int>(source.size()));
  // Reached only once the count has matched; a failed read returns -1, which would turn into an
  // enormous size here.
  viaGz.resize(count);
  EXPECT_EQ(viaGz, source);
  ASSERT_TRUE(RQDataDecompressor::uncompressDataFromFile(gz, back, &error));
  EXPECT_EQ(readFile(back), source);
  for (auto& p : {src, gz, back}) std::remove(p.c_str());
}

// Unlike the in-memory calls, which return null, the file calls count empty input as success and
// write a file of 0 bytes, without even a gzip header.
TEST(Gzip, EmptyFileCompressesToEmptyFile) {
  auto src = tempPath("empty"), gz = tempPath("empty.gz");
  writeBytes(src, {});
  NSErrorPtr error;
  EXPECT_TRUE(RQDataCompressor::compressDataFromFile(src, gz, &error));
  EXPECT_TRUE(std::filesystem::exists(gz));
  EXPECT_EQ(std::filesystem::file_size(gz), 0u);
  auto back = tempPath("empty-back");
  EXPECT_TRUE(RQDataDecompressor::uncompressDataFromFile(gz, back, &error)) << "an empty stream was not cut short";
  EXPECT_EQ(std::filesystem::file_size(back), 0u);
  for (auto& p : {src, gz, back}) std::remove(p.c_str());
}

TEST(Gzip, FileErrorsCarryTheirTexts) {
  auto missing = tempPath("missing"), dest = tempPath("dest");
  NSErrorPtr error;
  EXPECT_FALSE(RQDataDecompressor::uncompressDataFromFile(missing, dest, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), 11);
  EXPECT_EQ(error->localizedDescription(), "Decompression of " + missing + " failed the file does not exist");
  EXPECT_TRUE(std::filesystem::exists(dest));  // created and left empty
  std::remove(dest.c_str());

  auto src = tempPath("plain");
  writeBytes(src, {1, 2, 3});
  EXPECT_FALSE(RQDataCompressor::compressDataFromFile(src, "/nonexistent-dir/x.gz", &error));
  // The error still holds the first failure from above, so only the text proves that this call
  // replaced it.
  EXPECT_EQ(error->localizedDescription(),
            "Compression of " + src + " failed because we were to create a file at /nonexistent-dir/x.gz");
  std::remove(src.c_str());
}

namespace {

// The gzip form of `source` damaged the ways a server or a disk damages it.
struct DamagedStream {
  const char* name;
  std::vector<std::uint8_t> bytes;
  int zlibStatus;  // what the inflation fails with
};

// A gzip member ends with eight bytes: the CRC-32, then the uncompressed length, both with the low
// byte first. Cutting 4 removes just the length, while cutting size - 10 leaves only the ten-byte
// header. Missing bytes give Z_BUF_ERROR, contradicting ones Z_DATA_ERROR.
std::vector<DamagedStream> damagedStreams(const std::vector<std::uint8_t>& source) {
  NSData whole(source);
  auto gz = RQDataCompressor::compressData(&whole, nullptr)->vector();
  auto cut = [&](std::size_t by) { return std::vector<std::uint8_t>(gz.begin(), gz.end() - by); };
  // Counts from 1, the last byte; 0 would index past the end. For 90000 bytes (0x00015F90)
  // altered(1) turns the top length byte from 0x00 into 0x55, and altered(8) hits the first CRC
  // byte. XOR with a non-zero value always changes the byte.
  auto altered = [&](std::size_t fromEnd) {
    auto bytes = gz;
    bytes[bytes.size() - fromEnd] ^= 0x55;
    return bytes;
  };
  return {
      {"trailer cut", cut(4), Z_BUF_ERROR},
      {"cut 20 short", cut(20), Z_BUF_ERROR},
      {"cut 300 short", cut(300), Z_BUF_ERROR},
      {"header only", cut(gz.size() - 10), Z_BUF_ERROR},
      {"wrong check value", altered(8), Z_DATA_ERROR},
      {"wrong length", altered(1), Z_DATA_ERROR},
  };
}

// Accepts null, so a missing error shows up as a readable mismatch instead of a crash.
std::string errorText(const NSErrorPtr& error) { return error ? error->localizedDescription() : "no error"; }

}  // namespace

TEST(Gzip, StreamThatEndsEarlyOrFailsItsCheckIsAnErrorOnEveryRoad) {
  auto source = sampleBytes(90000, 5);
  for (const auto& damaged : damagedStreams(source)) {
    SCOPED_TRACE(damaged.name);
    std::string expected = "Decompression of data failed with code " + std::to_string(damaged.zlibStatus);

    NSData data(damaged.bytes);
    NSErrorPtr error;
    EXPECT_FALSE(RQDataDecompressor::uncompressData(&data, &error));
    EXPECT_EQ(errorText(error), expected);

    // Piece by piece, as a body arrives: the pieces may all inflate, but
    // the stream's end is missing when it is closed.
    auto decompressor = RQDataDecompressor::decompressor();
    NSErrorPtr pieceError;
    // Stops at the first failing piece, so a later call cannot replace the error that counts.
    for (std::size_t at = 0; at < damaged.bytes.size() && !pieceError; at += 4096) {
      decompressor->uncompressBytes(damaged.bytes.data() + at, std::min<std::size_t>(4096, damaged.bytes.size() - at),
                                    &pieceError);
    }
    NSErrorPtr closeError = decompressor->closeStream();
    // Wrong trailer values can fail while a piece is inflated, but a truncated stream is noticed
    // only on closing, so the earlier error is taken when there is one.
    EXPECT_EQ(errorText(pieceError ? pieceError : closeError), expected);
    EXPECT_FALSE(decompressor->streamReady());

    auto src = tempPath("damaged"), dest = tempPath("damaged-out");
    writeBytes(src, damaged.bytes);
    // Cleared so that the in-memory error, which has the same text, cannot pass for one from the
    // file call.
    error.reset();
    EXPECT_FALSE(RQDataDecompressor::uncompressDataFromFile(src, dest, &error));
    EXPECT_EQ(errorText(error), expected);
    std::remove(src.c_str());
    std::remove(dest.c_str());
  }
}

// Gzip allows members to follow one another, and their contents join: 70000 and 50000 bytes must
// come out as 120000. A decompressor that stopped at the first trailer would lose the second part
// without an error.
TEST(Gzip, EveryMemberOfAConcatenatedStreamIsInflated) {
  auto first = sampleBytes(70000, 1), second = sampleBytes(50000, 2);
  NSData a(first), b(second);
  auto members = RQDataCompressor::compressData(&a, nullptr)->vector();
  auto secondMember = RQDataCompressor::compressData(&b, nullptr)->vector();
  members.insert(members.end(), secondMember.begin(), secondMember.end());
  auto whole = first;
  whole.insert(whole.end(), second.begin(), second.end());

  NSData data(members);
  NSErrorPtr error;
  auto inflated = RQDataDecompressor::uncompressData(&data, &error);
  EXPECT_EQ(errorText(error), "no error");
  ASSERT_TRUE(inflated);
  EXPECT_TRUE(inflated->vector() == whole);

  // Pieces of one byte split the second member's magic number too.
  for (std::size_t piece : {1u, 3u, 4096u}) {
    auto decompressor = RQDataDecompressor::decompressor();
    std::vector<std::uint8_t> out;
    for (std::size_t at = 0; at < members.size(); at += piece) {
      auto part = decompressor->uncompressBytes(members.data() + at, std::min(piece, members.size() - at), &error);
      ASSERT_FALSE(error) << piece;
      if (part) out.insert(out.end(), part->vector().begin(), part->vector().end());
    }
    // The input ends exactly at a member's end, so closing finds nothing missing.
    EXPECT_FALSE(decompressor->closeStream()) << piece;
    EXPECT_TRUE(out == whole) << piece;
  }

  auto src = tempPath("members"), dest = tempPath("members-out");
  writeBytes(src, members);
  EXPECT_TRUE(RQDataDecompressor::uncompressDataFromFile(src, dest, &error)) << errorText(error);
  EXPECT_TRUE(readFile(dest) == whole);
  std::remove(src.c_str());
  std::remove(dest.c_str());
}

TEST(Gzip, BytesAfterTheStreamThatStartNoMemberAreIgnored) {
  auto source = sampleBytes(20000, 4);
  NSData whole(source);
  auto bytes = RQDataCompressor::compressData(&whole, nullptr)->vector();
  // 0x00 rules out a member at once. 0x1f is the first magic byte, but the next is 0x00 instead of
  // 0x8b, so one matching byte must not be taken for a truncated second member.
  for (std::uint8_t padding : {0x00, 0x1f}) {
    auto padded = bytes;
    padded.insert(padded.end(), {padding, 0x00, 0x00, 0x00});
    NSData data(padded);
    NSErrorPtr error;
    auto inflated = RQDataDecompressor::uncompressData(&data, &error);
    EXPECT_EQ(errorText(error), "no error") << int(padding);
    ASSERT_TRUE(inflated);
    EXPECT_TRUE(inflated->vector() == source);
  }
}
