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
#include "platform/foundation/NSRunLoop.h"

class RunLoopSource;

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

// What a stream scheduled on a run loop tells its delegate.
enum NSStreamEvent : unsigned {
  NSStreamEventNone = 0,
  NSStreamEventOpenCompleted = 1,
  NSStreamEventHasBytesAvailable = 2,
  NSStreamEventHasSpaceAvailable = 4,
  NSStreamEventErrorOccurred = 8,
  NSStreamEventEndEncountered = 16,
};

class NSStream;

class NSStreamDelegate {
 public:
  virtual ~NSStreamDelegate() = default;
  virtual void streamHandleEvent(NSStream* stream, NSStreamEvent event) = 0;
};

// An error in the POSIX domain for errno value `code`, described by strerror.
NSErrorPtr posixError(int code);

class NSStream : public NSObject {
 public:
  ~NSStream() override;
  NS_DECLARE_CLASS(NSStream)
  void open();
  // A closed stream reports no more events.
  void close();
  NSStreamStatus streamStatus() const { return status_; }
  NSErrorPtr streamError() const { return error_; }

  // Not retained: the delegate outlives the stream or clears itself.
  NSStreamDelegate* delegate() const { return delegate_; }
  void setDelegate(NSStreamDelegate* delegate) { delegate_ = delegate; }
  // Once scheduled (on one loop, in one or more modes) and open, the stream
  // tells its delegate, on that loop's thread, that it opened, then of its
  // bytes again and again while it has some, then once of its end or of an
  // error.
  void scheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode);
  void removeFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode);

 protected:
  virtual void openStream() = 0;
  virtual void closeStream() = 0;
  // What an open stream has to report while nothing has ended it.
  virtual NSStreamEvent readinessEvent() const { return NSStreamEventNone; }
  void failWithErrno(int code) {
    status_ = NSStreamStatusError;
    error_ = posixError(code);
  }
  NSStreamStatus status_ = NSStreamStatusNotOpen;
  NSErrorPtr error_;

 private:
  void reportNextEvent();
  NSStreamDelegate* delegate_ = nullptr;
  std::shared_ptr<RunLoopSource> eventSource_;
  bool openReported_ = false;
  bool endReported_ = false;
};

class NSInputStream : public NSStream {
 public:
  static std::shared_ptr<NSInputStream> inputStreamWithData(std::shared_ptr<NSData> data);
  static std::shared_ptr<NSInputStream> inputStreamWithFileAtPath(const std::string& path);
  NS_DECLARE_CLASS(NSInputStream)
  // Bytes read (0 at the end), or -1 on an error (see streamError()).
  virtual long read(std::uint8_t* buffer, std::size_t maxLength) = 0;
  virtual bool hasBytesAvailable() const = 0;

 protected:
  NSStreamEvent readinessEvent() const override {
    return hasBytesAvailable() ? NSStreamEventHasBytesAvailable : NSStreamEventNone;
  }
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
