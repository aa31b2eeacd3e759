/*
 * Checks the general helpers in ORVMacros: the publisher log, running a block on the main thread,
 * conversion between dictionaries and JSON, and picking URLs out of an array. The log and main
 * thread tests are about order and threads, the others about which input is turned away and in
 * what form. The log checker is shared state, so it has to be removed after use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ads/foundation/ORVMacros.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSThread.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// Notes how many lines had been captured at the moment it was told, which reveals whether the
// checker or the log came first.
struct RecordingChecker : ORVLogChecker {
  std::vector<std::string> messages;
  LogCapture* capture = nullptr;
  std::size_t linesWhenTold = 0;
  void message(const std::string& text) override {
    messages.push_back(text);
    if (capture) linesWhenTold = capture->lines().size();
  }
};

TEST(PublisherLog, TellsTheCheckerFirstThenLogsOneLine) {
  LogCapture capture;
  auto checker = std::make_shared<RecordingChecker>();
  checker->capture = &capture;
  ORVMacros::setLogChecker(checker);
  ORVMacros::pubLog("abc");
  // Removed before the assertions, because a failing ASSERT_EQ returns at once and would leave the
  // checker installed with a pointer to a dead capture.
  ORVMacros::setLogChecker(nullptr);
  ASSERT_EQ(checker->messages, std::vector<std::string>{"abc"});
  EXPECT_EQ(checker->linesWhenTold, 0u);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_NE(capture.lines()[0].find("<Orvane> abc"), std::string::npos);
}

TEST(MainThreadExecution, RunsAtOnceOnTheMainThread) {
  bool ran = false;
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(MainThreadExecution, WaitsForTheMainThreadFromABackgroundThread) {
  // Atomic because these flags are written on one thread and read on another.
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] { ranOnMain = NSThread::isMainThread(); });
    returned = true;
  });
  // The main loop has to run before the join: the worker waits for the main thread to execute its
  // block, so joining first would deadlock.
  EXPECT_TRUE(runMainLoopUntil([&] { return returned.load(); }));
  worker.join();
  EXPECT_TRUE(ranOnMain);
}

TEST(MacrosJSON, DictionaryToJSONString) {
  // Three outcomes are kept apart: an empty dictionary gives "{}", a value JSON cannot hold gives
  // an empty string, and a null dictionary gives null.
  EXPECT_EQ(ORVMacros::dictionaryToJSONString(NSDictionary::dictionary())->str(), "{}");
  EXPECT_EQ(ORVMacros::dictionaryToJSONString(NSDictionary::withStringKeys({{"d", NSDate::date()}}))->str(), "");
  EXPECT_FALSE(ORVMacros::dictionaryToJSONString(nullptr));
  EXPECT_EQ(ORVMacros::dictionaryToJSONString(NSDictionary::withStringKeys({{"a", NSNumber::numberWithInt(1)}}))->str(),
            R"({"a":1})");
}

TEST(MacrosJSON, ReadJsonIntoDictionaryTakesOnlyObjects) {
  // Arrays and bare numbers are valid JSON but still give null, because callers expect a
  // dictionary.
  EXPECT_FALSE(ORVMacros::readJsonIntoDictionary("[1, 2]"));
  EXPECT_FALSE(ORVMacros::readJsonIntoDictionary("no json"));
  EXPECT_FALSE(ORVMacros::readJsonIntoDictionary("7"));
  auto dictionary = ORVMacros::readJsonIntoDictionary(R"({"a": 1})");
  ASSERT_TRUE(dictionary);
  EXPECT_EQ(as<NSNumber>(dictionary->objectForKey("a"))->longLongValue(), 1);
}

TEST(URLsFromStrings, KeepsOnlyURLs) {
  EXPECT_TRUE(ORVURLsFromStrings(NSArray()).empty());
  EXPECT_TRUE(ORVURLsFromStrings(*NSArray::arrayWithObjects({NSStr("not a url"), NSNumber::numberWithInt(3)})).empty());
  // The unusable entry is skipped, and the URLs around it keep their order.
  auto urls = ORVURLsFromStrings(*NSArray::arrayWithObjects({NSStr("http://a/x"), NSStr("bad url"), NSStr("https://b/")}));
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0]->absoluteString(), "http://a/x");
  EXPECT_EQ(urls[1]->absoluteString(), "https://b/");
}

}  // namespace
