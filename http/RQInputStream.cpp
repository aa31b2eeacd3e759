#include "http/RQInputStream.h"

#include <algorithm>

namespace {
// Keeps the budget check and the measurement of concurrent uploads in one
// order; the inner reads run outside it.
std::mutex& budgetLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

std::shared_ptr<RQInputStream> RQInputStream::inputStreamWithFileAtPath(const std::string& path,
                                                                        std::shared_ptr<RQBandwidthThrottle> throttle) {
  return std::make_shared<RQInputStream>(NSInputStream::inputStreamWithFileAtPath(path), std::move(throttle));
}

std::shared_ptr<RQInputStream> RQInputStream::inputStreamWithData(std::shared_ptr<NSData> data,
                                                                  std::shared_ptr<RQBandwidthThrottle> throttle) {
  return std::make_shared<RQInputStream>(NSInputStream::inputStreamWithData(std::move(data)), std::move(throttle));
}

RQInputStream::RQInputStream(std::shared_ptr<NSInputStream> stream, std::shared_ptr<RQBandwidthThrottle> throttle)
    : stream_(std::move(stream)), throttle_(std::move(throttle)) {}

void RQInputStream::takeInnerStatus() {
  status_ = stream_->streamStatus();
  error_ = stream_->streamError();
}

void RQInputStream::openStream() {
  stream_->open();
  takeInnerStatus();
}

void RQInputStream::closeStream() {
  stream_->close();
  takeInnerStatus();
}

long RQInputStream::read(std::uint8_t* buffer, std::size_t maxLength) {
  std::size_t length = maxLength;
  {
    std::lock_guard<std::mutex> lock(budgetLock());
    if (throttle_->isBandwidthThrottled()) {
      std::size_t allowance = std::max<std::size_t>(throttle_->maxUploadReadLength(), 1);
      length = std::min(length, allowance);
      // Sets the wake-up time an overrun earns; the request's thread takes
      // its stream off the loop until then.
      throttle_->measureBandwidthUsage();
    }
  }
  long count = stream_->read(buffer, length);
  takeInnerStatus();
  if (count > 0) throttle_->incrementBandwidthUsedInLastSecond(static_cast<unsigned long>(count));
  return count;
}
