/*
 * Checks how a response body gets its room in memory: reserveForBody is given the announced
 * length, then appendToBody adds the pieces as they arrive. The tests follow that order and
 * afterwards look at the length, capacity, address or content of the body. One test appends with
 * no reservation at all.
 */
#include "http/ResponseBodyRoom.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/NSData.h"

namespace {

// Each byte depends only on its position, offset + i, so pieces made separately join into the same
// bytes as one long call. The values repeat every 251 bytes and a 262144-byte piece is no multiple
// of that, so a piece put in another's place shows as a mismatch.
std::vector<std::uint8_t> pattern(std::size_t length, std::size_t offset) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>((offset + i) * 131 % 251);
  return bytes;
}

TEST(ResponseBodyRoomTest, AnAnnouncedLengthReservesOnlyABoundedHeadStart) {
  NSMutableData body;
  reserveForBody(body, 1ull << 60);
  EXPECT_EQ(body.length(), 0u);
  EXPECT_LE(body.mutableVector().capacity(), 16u << 20);
}

// A 64 MiB download must not pass through 16, 32 and 128 MiB blocks.
TEST(ResponseBodyRoomTest, AnAnnouncedBodyArrivesInRoomOfExactlyItsLength) {
  constexpr std::size_t kPiece = 262144;
  constexpr std::size_t kTotal = (64u << 20) + 5;
  NSMutableData body;
  reserveForBody(body, kTotal);
  const std::uint8_t* room = body.bytes();
  for (std::size_t sent = 0; sent < kTotal;) {
    auto piece = pattern(std::min(kPiece, kTotal - sent), sent);
    appendToBody(body, piece.data(), piece.size());
    sent += piece.size();
  }
  EXPECT_EQ(body.length(), kTotal);
  EXPECT_EQ(body.mutableVector().capacity(), kTotal);
  EXPECT_EQ(body.bytes(), room) << "the body was moved while it arrived";
}

// A body larger than its reservation moves into larger blocks as it grows;
// every byte must keep its place through each move.
TEST(ResponseBodyRoomTest, ABodyGrowingPastItsReservationKeepsEveryByteInOrder) {
  constexpr std::size_t kPiece = 262144;
  // 160 full pieces and a last one of 12345 bytes, so the final append is a short one.
  constexpr std::size_t kTotal = (40u << 20) + 12345;
  NSMutableData body;
  reserveForBody(body, kTotal);
  std::vector<std::uint8_t> expected;
  for (std::size_t sent = 0; sent < kTotal;) {
    auto piece = pattern(std::min(kPiece, kTotal - sent), sent);
    appendToBody(body, piece.data(), piece.size());
    expected.insert(expected.end(), piece.begin(), piece.end());
    sent += piece.size();
  }
  ASSERT_EQ(body.length(), kTotal);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), body.bytes()));
}

TEST(ResponseBodyRoomTest, AppendingWithoutAnyReservationWorks) {
  NSMutableData body;
  auto first = pattern(3, 0);
  auto second = pattern(5, 3);
  appendToBody(body, first.data(), first.size());
  appendToBody(body, second.data(), second.size());
  auto expected = pattern(8, 0);
  ASSERT_EQ(body.length(), 8u);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), body.bytes()));
}

}  // namespace
