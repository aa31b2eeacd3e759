/*
 * Checks how a body stream and its bandwidth throttle share the work of limiting an upload. The
 * stream asks the throttle how much it may read, cuts the read to that, and adds the bytes it got
 * to the throttle's count for the current second. The tests read from an opened stream and then
 * look at the bytes returned, the allowance left and the wake-up time. Time comes from a clock the
 * fixture holds still, so the sums are exact.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "http/RQInputStream.h"

namespace {

using TimePoint = RQBandwidthThrottle::TimePoint;

class RequestBodyStream : public ::testing::Test {
 protected:
  RequestBodyStream()
      : throttle(std::make_shared<RQBandwidthThrottle>([this] { return now; })),
        body(std::string(100000, 'b')),
        stream(RQInputStream::inputStreamWithData(NSData::dataWithString(body), throttle)) {
    throttle->measureBandwidthUsage();
    stream->open();
  }

  // No test moves this clock, so all reads of a test count against the same second. It is declared
  // before the throttle, whose clock function reads it.
  TimePoint now = TimePoint{} + std::chrono::hours(1);
  std::shared_ptr<RQBandwidthThrottle> throttle;
  std::string body;
  std::shared_ptr<RQInputStream> stream;
  // Smaller than the 100000-byte body, so reading it all takes more than one call.
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(65536);
};

TEST_F(RequestBodyStream, WithoutThrottlingReadsTheFullLength) {
  EXPECT_EQ(stream->read(buffer.data(), buffer.size()), 65536);
  // The second read returns the 34464 bytes that remain, and only the read after it returns 0.
  EXPECT_EQ(stream->read(buffer.data(), buffer.size()), 100000 - 65536);
  EXPECT_EQ(stream->read(buffer.data(), buffer.size()), 0);
  EXPECT_EQ(stream->streamStatus(), NSStreamStatusAtEnd);
}

TEST_F(RequestBodyStream, ThrottledReadsAreCutToTheAllowanceAndCounted) {
  // One read may take at most a quarter of the limit: 16000 / 4 = 4000, though 65536 were asked
  // for. The next asks for 1000, which is below the allowance and so is not cut.
  throttle->setMaxBandwidthPerSecond(16000);
  EXPECT_EQ(stream->read(buffer.data(), buffer.size()), 4000);
  EXPECT_EQ(stream->read(buffer.data(), 1000), 1000);
  // 5000 of the second's 16000 are used: a quarter still fits.
  EXPECT_EQ(throttle->maxUploadReadLength(), 4000UL);
  // Usage becomes 5000 + 9000 = 14000, so the 2000 left in the second now limit the read instead
  // of the 4000 quarter.
  throttle->incrementBandwidthUsedInLastSecond(9000);
  EXPECT_EQ(stream->read(buffer.data(), buffer.size()), 2000);
  // Nothing allowed: one byte a read, so the upload still advances, and
  // the overrun earns a wake-up time.
  EXPECT_EQ(stream->read(buffer.data(), buffer.size()), 1);
  EXPECT_EQ(stream->read(buffer.data(), buffer.size()), 1);
  EXPECT_TRUE(throttle->pendingWakeUpTime());
}

TEST_F(RequestBodyStream, EmptyAndFailedReadsCountNothing) {
  throttle->setMaxBandwidthPerSecond(16000);
  throttle->measureBandwidthUsage();
  // Leaves 16000 - 15000 = 1000, less than the 4000 quarter. With more left, the quarter would cap
  // the allowance and hide a small miscount.
  throttle->incrementBandwidthUsedInLastSecond(15000);
  auto empty = RQInputStream::inputStreamWithData(std::make_shared<NSData>(), throttle);
  empty->open();
  EXPECT_EQ(empty->read(buffer.data(), buffer.size()), 0);
  auto missing = RQInputStream::inputStreamWithFileAtPath("/nonexistent/body", throttle);
  missing->open();
  EXPECT_EQ(missing->streamStatus(), NSStreamStatusError);
  EXPECT_LT(missing->read(buffer.data(), buffer.size()), 0);
  EXPECT_TRUE(missing->streamError());
  // Still exactly 1000: neither the empty read nor the negative result of the failed one has
  // changed the count.
  EXPECT_EQ(throttle->maxUploadReadLength(), 1000UL);
}

}  // namespace
