#pragma once
// The stream a request's body is read from: it stands in front of a stream
// over a file or bytes and cuts each read to what the shared bandwidth
// budget allows at that moment, counting every byte it hands on. Reads
// happen on the transport's thread; the request's own thread takes its read
// stream off the run loop when the budget is spent.

#include <memory>
#include <mutex>
#include <string>

#include "http/RQBandwidthThrottle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSStream.h"

class RQInputStream : public NSInputStream {
 public:
  static std::shared_ptr<RQInputStream> inputStreamWithFileAtPath(const std::string& path,
                                                                  std::shared_ptr<RQBandwidthThrottle> throttle);
  static std::shared_ptr<RQInputStream> inputStreamWithData(std::shared_ptr<NSData> data,
                                                            std::shared_ptr<RQBandwidthThrottle> throttle);
  RQInputStream(std::shared_ptr<NSInputStream> stream, std::shared_ptr<RQBandwidthThrottle> throttle);
  NS_DECLARE_CLASS(RQInputStream)

  std::shared_ptr<NSInputStream> stream() const { return stream_; }

  void openStream() override;
  void closeStream() override;
  // At most the budget's allowance while throttled (one byte when nothing
  // is allowed, so an upload still advances); the inner stream's answer.
  long read(std::uint8_t* buffer, std::size_t maxLength) override;
  bool hasBytesAvailable() const override { return stream_->hasBytesAvailable(); }

 private:
  // The inner stream's state, shown as this stream's own.
  void takeInnerStatus();

  std::shared_ptr<NSInputStream> stream_;
  std::shared_ptr<RQBandwidthThrottle> throttle_;
};
