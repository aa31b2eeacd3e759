/*
 * Implements the concrete streams over a data object, a file or a growing memory buffer, which the
 * factory functions at the end hand out as their abstract input and output types. NSStream::open
 * and close call the openStream and closeStream hooks here, and status_ carries the outcome: reads
 * and writes are refused before opening, and the run loop reporting picks its events from it. A
 * stream opens only from NotOpen, so a closed or failed one cannot be opened again. File failures
 * go through failWithErrno, which also stores the error.
 */
#include "platform/foundation/NSStream.h"

#include <cerrno>
#include <cstring>

#include "platform/foundation/NSString.h"

const char* const NSPOSIXErrorDomain = "NSPOSIXErrorDomain";

NSErrorPtr posixError(int code) {
  return NSError::errorWithDomain(NSPOSIXErrorDomain, code,
                                  NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr(std::strerror(code))}}));
}

namespace {

class DataInputStream : public NSInputStream {
 public:
  // Null data becomes an empty object, so the other methods can use data_ without a check.
  explicit DataInputStream(std::shared_ptr<NSData> data) : data_(data ? std::move(data) : std::make_shared<NSData>()) {}
  void openStream() override {
    if (status_ == NSStreamStatusNotOpen) status_ = NSStreamStatusOpen;
  }
  void closeStream() override { status_ = NSStreamStatusClosed; }
  long read(std::uint8_t* buffer, std::size_t maxLength) override {
    if (status_ != NSStreamStatusOpen && status_ != NSStreamStatusAtEnd) return -1;
    // offset_ stays at or below the length, which keeps this unsigned subtraction from wrapping.
    // The data object must therefore not shrink while the stream reads it.
    std::size_t n = std::min(maxLength, data_->length() - offset_);
    if (n) std::memcpy(buffer, data_->bytes() + offset_, n);
    offset_ += n;
    // The end is noted together with the last bytes: 10 bytes read with a buffer of 8 give 8, then
    // 2 and AtEnd. Later reads give 0.
    if (offset_ == data_->length()) status_ = NSStreamStatusAtEnd;
    return static_cast<long>(n);
  }
  bool hasBytesAvailable() const override { return status_ == NSStreamStatusOpen && offset_ < data_->length(); }

 private:
  std::shared_ptr<NSData> data_;
  std::size_t offset_ = 0;
};

class FileInputStream : public NSInputStream {
 public:
  explicit FileInputStream(std::string path) : path_(std::move(path)) {}
  ~FileInputStream() override { closeFile(); }
  void openStream() override {
    if (status_ != NSStreamStatusNotOpen) return;
    file_ = std::fopen(path_.c_str(), "rb");
    if (!file_) return failWithErrno(errno);
    status_ = NSStreamStatusOpen;
  }
  void closeStream() override {
    closeFile();
    if (status_ != NSStreamStatusError) status_ = NSStreamStatusClosed;
  }
  long read(std::uint8_t* buffer, std::size_t maxLength) override {
    if (status_ == NSStreamStatusAtEnd) return 0;
    if (status_ != NSStreamStatusOpen) return -1;
    std::size_t n = std::fread(buffer, 1, maxLength, file_);
    // With a 10-byte file and a buffer of 4, reads give 4, 4 and 2 with the stream still open; the
    // next gives 0 and sets AtEnd.
    if (n < maxLength) {
      if (std::ferror(file_)) {
        failWithErrno(errno ? errno : EIO);
        return -1;
      }
      if (n == 0) status_ = NSStreamStatusAtEnd;
    }
    return static_cast<long>(n);
  }
  // The end of the file shows only when a read returns 0, so an open stream counts as having bytes
  // until then.
  bool hasBytesAvailable() const override { return status_ == NSStreamStatusOpen; }

 private:
  void closeFile() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }
  std::string path_;
  std::FILE* file_ = nullptr;
};

class FileOutputStream : public NSOutputStream {
 public:
  FileOutputStream(std::string path, bool append) : path_(std::move(path)), append_(append) {}
  ~FileOutputStream() override { closeFile(); }
  void openStream() override {
    if (status_ != NSStreamStatusNotOpen) return;
    file_ = std::fopen(path_.c_str(), append_ ? "ab" : "wb");
    if (!file_) return failWithErrno(errno);
    status_ = NSStreamStatusOpen;
  }
  void closeStream() override {
    // Buffered bytes may fail to reach the file only now. Flushing first lets that failure be
    // recorded, since closeFile ignores the result of fclose.
    if (file_ && std::fflush(file_) != 0) failWithErrno(errno);
    closeFile();
    if (status_ != NSStreamStatusError) status_ = NSStreamStatusClosed;
  }
  long write(const std::uint8_t* buffer, std::size_t length) override {
    if (status_ != NSStreamStatusOpen) return -1;
    if (length == 0) return 0;
    // Success means that stdio took the bytes; they may still sit in its buffer until closeStream
    // flushes it.
    if (std::fwrite(buffer, 1, length, file_) != length) {
      failWithErrno(errno ? errno : EIO);
      return -1;
    }
    return static_cast<long>(length);
  }

 private:
  void closeFile() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }
  std::string path_;
  bool append_;
  std::FILE* file_ = nullptr;
};

class MemoryOutputStream : public NSOutputStream {
 public:
  void openStream() override {
    if (status_ == NSStreamStatusNotOpen) status_ = NSStreamStatusOpen;
  }
  void closeStream() override { status_ = NSStreamStatusClosed; }
  long write(const std::uint8_t* buffer, std::size_t length) override {
    if (status_ != NSStreamStatusOpen) return -1;
    data_->appendBytes(buffer, length);
    return static_cast<long>(length);
  }
  // Makes a new data object on each call instead of handing out the mutable buffer; works after
  // closing too.
  std::shared_ptr<NSData> writtenData() const override { return std::make_shared<NSData>(data_->vector()); }

 private:
  std::shared_ptr<NSMutableData> data_ = std::make_shared<NSMutableData>();
};

}  // namespace

std::shared_ptr<NSInputStream> NSInputStream::inputStreamWithData(std::shared_ptr<NSData> data) {
  return std::make_shared<DataInputStream>(std::move(data));
}
std::shared_ptr<NSInputStream> NSInputStream::inputStreamWithFileAtPath(const std::string& path) {
  return std::make_shared<FileInputStream>(path);
}
std::shared_ptr<NSOutputStream> NSOutputStream::outputStreamToFileAtPath(const std::string& path, bool append) {
  return std::make_shared<FileOutputStream>(path, append);
}
std::shared_ptr<NSOutputStream> NSOutputStream::outputStreamToMemory() { return std::make_shared<MemoryOutputStream>(); }
