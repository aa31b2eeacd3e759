/*
 * Checks how the JSON classes collect errors. Each added error goes to the end of a list and
 * carries the one before it as its underlying error; with no errors the list is null, not empty.
 * The first tests drive the base class directly, one reading the list and one watching it through
 * key-value observing. The rest go through the parser, where a failure inside nested arrays leaves
 * one error for each enclosing level, innermost first, and where the depth limit is tested at its
 * edges.
 */
#include <gtest/gtest.h>

#include "json/VJJsonBase.h"
#include "json/VJJsonParser.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "tests/json/TraceMatchers.h"

TEST(ErrorTraceTest, EachErrorChainsToThePreviousOne) {
  VJJsonBase base;
  EXPECT_EQ(base.errorTrace(), nullptr);
  base.addErrorWithCode(5, "first");
  base.addErrorWithCode(3, "second");
  base.addErrorWithCode(7, "third");

  auto trace = base.errorTrace();
  ASSERT_EQ(trace->count(), 3u);
  auto first = as<NSError>(trace->objectAtIndex(0));
  auto second = as<NSError>(trace->objectAtIndex(1));
  auto third = as<NSError>(trace->objectAtIndex(2));
  EXPECT_EQ(first->domain(), "org.velmora.JSON.ErrorDomain");
  // The first error has nothing to link to, and its userInfo has no second entry to say so.
  EXPECT_EQ(first->userInfo()->count(), 1u);
  EXPECT_EQ(first->underlyingError(), nullptr);
  EXPECT_EQ(second->underlyingError(), first);
  EXPECT_EQ(third->underlyingError(), second);
  EXPECT_EQ(third->localizedDescription(), "third");
  EXPECT_EQ(third->code(), 7);

  // Clearing also breaks the chain: the next error must not link to "third".
  base.clearErrorTrace();
  EXPECT_EQ(base.errorTrace(), nullptr);
  base.addErrorWithCode(1, "after clear");
  EXPECT_EQ(as<NSError>(base.errorTrace()->lastObject())->underlyingError(), nullptr);
}

namespace {
// Turns each notification into a short text: "errorTrace will" before a change, "errorTrace did 2"
// after one that leaves two errors. A cleared trace has no array and counts as 0.
class TraceObserver : public NSObject {
 public:
  void observeValueForKeyPath(const std::string& keyPath, NSObject*, const std::shared_ptr<NSDictionary>& change,
                              void*) override {
    bool prior = change->objectForKey(NSKeyValueChangeNotificationIsPriorKey) != nullptr;
    auto now = as<NSArray>(change->objectForKey(NSKeyValueChangeNewKey));
    events.push_back(keyPath + (prior ? " will" : " did ") + (prior ? "" : std::to_string(now ? now->count() : 0)));
  }
  std::vector<std::string> events;
};
}  // namespace

TEST(ErrorTraceTest, ObserversSeeEveryChangeOfTheTrace) {
  auto base = std::make_shared<VJJsonBase>();
  auto observer = std::make_shared<TraceObserver>();
  // The prior option adds a call before each change, so the three changes below give six events.
  base->addObserver(observer, "errorTrace", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionPrior);
  base->addErrorWithCode(2, "one");
  base->addErrorWithCode(2, "two");
  base->clearErrorTrace();
  EXPECT_EQ(observer->events, (std::vector<std::string>{"errorTrace will", "errorTrace did 1", "errorTrace will",
                                                       "errorTrace did 2", "errorTrace will", "errorTrace did 0"}));
  // The observer is destroyed before the base, being declared later, so it is unregistered while
  // both exist.
  base->removeObserver(observer.get());
}

TEST(ErrorTraceTest, SuccessAfterFailureLeavesNoTrace) {
  VJJsonParser parser;
  EXPECT_EQ(parser.objectWithString(NSStr("[x]").get()), nullptr);
  // One error for the "x" and one for the array around it.
  EXPECT_EQ(traceOf(parser).size(), 2u);
  EXPECT_NE(parser.objectWithString(NSStr("[1]").get()), nullptr);
  EXPECT_EQ(parser.errorTrace(), nullptr);
}

TEST(NestingLimitTest, DefaultLimitAcceptsFiveHundredTwelveLevels) {
  VJJsonParser parser;
  EXPECT_EQ(parser.maxDepth(), 512u);
  auto nested = [](int levels) { return NSStr(std::string(levels, '[') + std::string(levels, ']')); };

  EXPECT_NE(parser.objectWithString(nested(512).get()), nullptr);

  EXPECT_EQ(parser.objectWithString(nested(513).get()), nullptr);
  Trace trace = traceOf(parser);
  // One error for the bracket that goes over the limit, then one for each of the 512 arrays
  // already open.
  ASSERT_EQ(trace.size(), 513u);
  EXPECT_EQ(trace.front(), TraceEntry(7, "Nested too deep"));
  for (std::size_t i = 1; i < trace.size(); ++i) {
    EXPECT_EQ(trace[i], TraceEntry(3, "Expected value while parsing array")) << i;
  }

  // Zero turns the limit off, so 600 levels pass where 513 failed.
  parser.setMaxDepth(0);
  EXPECT_NE(parser.objectWithString(nested(600).get()), nullptr);
}

TEST(NestingLimitTest, LimitOfOneRejectsAnArrayInsideAnArray) {
  VJJsonParser parser;
  parser.setMaxDepth(1);
  // A flat array is one level whatever its length; the inner bracket of the next text would be the
  // second.
  EXPECT_NE(parser.objectWithString(NSStr("[1, 2, 3]").get()), nullptr);
  EXPECT_EQ(parser.objectWithString(NSStr("[[1]]").get()), nullptr);
  EXPECT_EQ(traceOf(parser), (Trace{{7, "Nested too deep"}, {3, "Expected value while parsing array"}}));
  auto outer = as<NSError>(parser.errorTrace()->lastObject());
  EXPECT_EQ(outer->underlyingError()->code(), 7);
  // A failure leaves depth raised; the next operation starts from zero again.
  EXPECT_NE(parser.objectWithString(NSStr("{\"a\":1}").get()), nullptr);
}
