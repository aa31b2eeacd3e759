// A file stream scheduled on a run loop tells its delegate of its bytes,
// event by event, and once of its end or its error.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/foundation/NSStream.h"
#include "platform/foundation/UniqueNames.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// A mode of the tests' own, so running the loop in another mode must not deliver stream events.
constexpr const char kMode[] = "StreamSchedulingTestMode";

// Records events in the order they come and reads once for each event that announces bytes. What
// one read leaves behind must therefore be announced again by the stream.
class Reader : public NSStreamDelegate {
 public:
  // The most bytes taken per event.
  explicit Reader(std::size_t readSize) : readSize_(readSize) {}
  void streamHandleEvent(NSStream* stream, NSStreamEvent event) override {
    events.push_back(event);
    if (event != NSStreamEventHasBytesAvailable) return;
    std::vector<std::uint8_t> buffer(readSize_);
    // The cast holds because startReading makes a Reader the delegate of input streams only.
    long count = static_cast<NSInputStream*>(stream)->read(buffer.data(), buffer.size());
    // Zero at the end and a negative count on failure add nothing.
    if (count > 0) bytes.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(count));
  }
  int count(NSStreamEvent event) const {
    int n = 0;
    for (auto seen : events) n += seen == event;
    return n;
  }
  // An error counts as an end too, so a failed read stops the wait and shows up in the checks
  // after it.
  bool ended() const { return count(NSStreamEventEndEncountered) + count(NSStreamEventErrorOccurred) > 0; }

  std::vector<NSStreamEvent> events;
  std::string bytes;

 private:
  std::size_t readSize_;
};

// The caller removes the file.
std::string writeFile(const std::string& contents) {
  std::string path = uniqueTemporaryFilePath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(contents.data(), 1, contents.size(), file);
  std::fclose(file);
  return path;
}

// Scheduled in the test's own mode on this thread's loop, then opened.
void startReading(const std::shared_ptr<NSInputStream>& stream, Reader* reader) {
  // Delegate and mode are set before open, so that the first event already has a receiver. The
  // reader is passed as a plain pointer and must stay alive while events can come.
  stream->setDelegate(reader);
  stream->scheduleInRunLoop(NSRunLoop::currentRunLoop(), kMode);
  stream->open();
}

TEST(StreamScheduling, FileIsReadEventByEventThenEndsOnce) {
  std::string contents(40000, 'x');
  std::string path = writeFile(contents);
  auto stream = NSInputStream::inputStreamWithFileAtPath(path);
  Reader reader(16384);
  startReading(stream, &reader);

  ASSERT_TRUE(runMainLoopUntil([&] { return reader.ended(); }, 10, kMode));
  // Runs on after the end, so that an end reported twice would be counted.
  runMainLoopFor(0.05, kMode);
  EXPECT_EQ(reader.bytes, contents);
  EXPECT_EQ(reader.events.front(), NSStreamEventOpenCompleted);
  // 40000 bytes at no more than 16384 a read need three reads, 16384 + 16384 + 7232. Short reads
  // may make it more, hence no exact count.
  EXPECT_GE(reader.count(NSStreamEventHasBytesAvailable), 3);
  EXPECT_EQ(reader.count(NSStreamEventEndEncountered), 1);
  EXPECT_EQ(reader.count(NSStreamEventErrorOccurred), 0);
  stream->close();
  std::remove(path.c_str());
}

// The path is a fresh name at which no file was made. The error must be the sole event, with no
// open before it and no end after it.
TEST(StreamScheduling, MissingFileReportsOneError) {
  auto stream = NSInputStream::inputStreamWithFileAtPath(uniqueTemporaryFilePath());
  Reader reader(16);
  startReading(stream, &reader);

  ASSERT_TRUE(runMainLoopUntil([&] { return reader.ended(); }, 10, kMode));
  runMainLoopFor(0.05, kMode);
  EXPECT_EQ(reader.events, std::vector<NSStreamEvent>{NSStreamEventErrorOccurred});
}

TEST(StreamScheduling, EventsWaitForTheirModeAndStopOnceClosed) {
  std::string path = writeFile("abc");
  auto stream = NSInputStream::inputStreamWithFileAtPath(path);
  Reader reader(16);
  startReading(stream, &reader);
  runMainLoopFor(0.05, NSDefaultRunLoopMode);
  EXPECT_TRUE(reader.events.empty());

  // Closed before its mode has run even once, so the events that were waiting must be dropped.
  stream->close();
  // This is the stream's own mode, so the silence now comes from close and not from the mode.
  runMainLoopFor(0.05, kMode);
  EXPECT_TRUE(reader.events.empty());
  std::remove(path.c_str());
}

}  // namespace
