#pragma once
// Byte streams over files and memory: the input side reads a file or a data
// object, the output side writes a file (truncating or appending) or memory.
// Streams here are synchronous; reading and writing never block for long.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"

// Error domain of errors carrying an errno value.
extern const char* const NSPOSIXErrorDomain;

enum NSStreamStatus : unsigned {
  NSStreamStatusNotOpen = 0,
  NSStreamStatusOpening = 1,
  NSStreamStatusOpen = 2,
  NSStreamStatusReading = 3,
  NSStreamStatusWriting = 4,
  NSStreamStatusAtEnd = 5,
  NSStreamStatusClosed = 6,
  NSStreamStatusError = 7,
};

// An error in the POSIX domain for errno value `code`, described by strerror.
NSErrorPtr posixError(int code);

class NSStream : public NSObject {
 public:
  NS_DECLARE_CLASS(NSStream)
  virtual void open() = 0;
  virtual void close() = 0;
  NSStreamStatus streamStatus() const { return status_; }
  NSErrorPtr streamError() const { return error_; }

 protected:
  void failWithErrno(int code) {
    status_ = NSStreamStatusError;
    error_ = posixError(code);
  }
  NSStreamStatus status_ = NSStreamStatusNotOpen;
  NSErrorPtr error_;
};

class NSInputStream : public NSStream {
 public:
  static std::shared_ptr<NSInputStream> inputStreamWithData(std::shared_ptr<NSData> data);
  static std::shared_ptr<NSInputStream> inputStreamWithFileAtPath(const std::string& path);
  NS_DECLARE_CLASS(NSInputStream)
  // Bytes read (0 at the end), or -1 on an error (see streamError()).
  virtual long read(std::uint8_t* buffer, std::size_t maxLength) = 0;
  virtual bool hasBytesAvailable() const = 0;
};

class NSOutputStream : public NSStream {
 public:
  static std::shared_ptr<NSOutputStream> outputStreamToFileAtPath(const std::string& path, bool append);
  static std::shared_ptr<NSOutputStream> outputStreamToMemory();
  NS_DECLARE_CLASS(NSOutputStream)
  // Bytes written, or -1 on an error (see streamError()).
  virtual long write(const std::uint8_t* buffer, std::size_t length) = 0;
  virtual bool hasSpaceAvailable() const { return status_ == NSStreamStatusOpen; }
  // What a memory stream has collected; nothing for a file stream.
  virtual std::shared_ptr<NSData> writtenData() const { return nullptr; }
};
