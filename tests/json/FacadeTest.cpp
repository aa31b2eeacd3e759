/*
 * Checks the VJJSON facade, which parses and writes with one set of settings, and the free
 * functions that return null and log a line when they fail. Each facade test makes several calls
 * on one object, and their order matters: later checks read the trace or the settings that earlier
 * calls left behind. The logging tests count captured lines in the same way, so a success in
 * between must add none.
 */
#include <gtest/gtest.h>

#include "json/JSONCategories.h"
#include "json/VJJSON.h"
#include "json/VJJsonParser.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSNumber.h"
#include "tests/json/TraceMatchers.h"

TEST(FacadeTest, FailedParseFillsTheErrorSlotAndKeepsTheTraceUntilTheNextFailure) {
  VJJSON json;
  NSErrorPtr error;
  // The x fails three levels in turn: the value, the array and the key k. The slot receives the
  // outermost error, and each underlyingError leads one level inwards, so two steps reach the
  // cause.
  EXPECT_EQ(json.objectWithString(NSStr("{\"k\":[1,x]}").get(), &error), nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code(), 3);
  EXPECT_EQ(error->localizedDescription(), "Object value expected for key: k");
  EXPECT_EQ(error->underlyingError()->underlyingError()->localizedDescription(), "Unrecognised leading character");
  EXPECT_EQ(traceOf(json).size(), 3u);
  EXPECT_TRUE(isKindOf<NSMutableArray>(json.errorTrace()));

  // A success does not empty the trace: the three entries are still those of the failure above.
  EXPECT_NE(json.objectWithString(NSStr("[1]").get(), &error), nullptr);
  EXPECT_EQ(traceOf(json).size(), 3u);

  // Without an error slot a failure still replaces the trace. It has a single entry because the
  // array itself runs out of input.
  EXPECT_EQ(json.objectWithString(NSStr("[").get()), nullptr);
  EXPECT_EQ(traceOf(json), (Trace{{11, "End of input while parsing array"}}));
}

TEST(FacadeTest, ScalarsNeedTheFragmentCalls) {
  VJJSON json;
  NSErrorPtr error;
  auto number = as<NSDecimalNumber>(json.fragmentWithString(NSStr("7.0").get(), &error));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->description(), "7.0");
  EXPECT_EQ(json.objectWithString(NSStr("7.0").get(), &error), nullptr);
  EXPECT_EQ(error->code(), 4);

  auto text = NSStr("x");
  EXPECT_EQ(json.stringWithFragment(text.get(), &error)->str(), "\"x\"");
  // Emptied so that the error read below can come only from stringWithObject. The refused parse
  // above also has code 4, so the description is what tells the two apart.
  error = nullptr;
  EXPECT_EQ(json.stringWithObject(text.get(), &error), nullptr);
  EXPECT_EQ(error->localizedDescription(), "Not valid type for JSON");
  EXPECT_EQ(json.stringWithObject(text.get(), true, nullptr)->str(), "\"x\"");
}

TEST(FacadeTest, SettingsReachTheParserAndTheWriter) {
  VJJSON json;
  EXPECT_EQ(json.maxDepth(), 512u);
  json.setMaxDepth(1);
  EXPECT_EQ(json.maxDepth(), 1u);
  NSErrorPtr error;
  EXPECT_EQ(json.objectWithString(NSStr("[[1]]").get(), &error), nullptr);
  // The inner array is level 2 where 1 is allowed. In parsing, the outer array wraps that error in
  // its own, so code 7 sits one step down; in writing, arrays add no error and code 7 is found
  // directly.
  EXPECT_EQ(error->underlyingError()->code(), 7);
  auto nested = NSArray::arrayWithObjects({NSArray::array()});
  EXPECT_EQ(json.stringWithObject(nested.get(), &error), nullptr);
  EXPECT_EQ(error->code(), 7);

  json.setMaxDepth(512);
  json.setHumanReadable(true);
  json.setSortKeys(true);
  EXPECT_TRUE(json.humanReadable());
  EXPECT_TRUE(json.sortKeys());
  id parsed = json.objectWithString(NSStr("{\"b\":1,\"a\":2}").get());
  EXPECT_EQ(json.stringWithObject(parsed.get())->str(), "{\n  \"a\" : 2,\n  \"b\" : 1\n}");
}

TEST(CategoriesTest, ParsingLogsOneLinePerFailure) {
  LogCapture log;
  NSString bareNumber("42");
  EXPECT_EQ(JSONValue(bareNumber), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("-JSONValue failed. Error trace is: ("), std::string::npos);
  EXPECT_NE(log.lines()[0].find("Code=4 \"Valid fragment, but not JSON\""), std::string::npos);

  auto number = as<NSDecimalNumber>(JSONFragmentValue(bareNumber));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->intValue(), 42);
  EXPECT_NE(as<NSArray>(JSONValue(NSString("[\"list\"]"))), nullptr);
  EXPECT_EQ(log.lines().size(), 1u);

  EXPECT_EQ(JSONFragmentValue(NSString("[")), nullptr);
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_NE(log.lines()[1].find("-JSONFragmentValue failed. Error trace is: "), std::string::npos);
}

TEST(CategoriesTest, DeeplyNestedFailureLogsItsWholeTraceAsOneLine) {
  // Arrays nested almost to the parser's limit around a bad value: every
  // level gives up with its own error, whose chain leads back to the cause.
  const NSString text(std::string(500, '[') + "x");
  VJJsonParser parser;
  EXPECT_EQ(parser.objectWithString(&text), nullptr);
  // One entry comes from the x and one from each of the 500 arrays, 501 in all.
  const std::size_t traceLength = parser.errorTrace()->count();
  ASSERT_GT(traceLength, 500u);

  LogCapture log;
  EXPECT_EQ(JSONValue(text), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  const std::string line = log.lines()[0];
  EXPECT_EQ(line.rfind("-JSONValue failed. Error trace is: (", 0), 0u) << line.substr(0, 200);
  const std::string cause = "Code=3 \"Unrecognised leading character\"";
  std::size_t causes = 0;
  // Each logged entry prints its chain down to the cause, so the cause must occur once per entry,
  // 501 times. A shortened line would give fewer.
  for (auto at = line.find(cause); at != std::string::npos; at = line.find(cause, at + 1)) ++causes;
  EXPECT_EQ(causes, traceLength);
}

TEST(CategoriesTest, WritingLogsOneLinePerFailure) {
  LogCapture log;
  NSString text("text");
  EXPECT_EQ(JSONRepresentation(text), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("-JSONRepresentation failed. Error trace is: "), std::string::npos);
  EXPECT_NE(log.lines()[0].find("Code=4 \"Not valid type for JSON\""), std::string::npos);

  EXPECT_EQ(JSONFragment(text)->str(), "\"text\"");
  EXPECT_EQ(JSONRepresentation(*NSArray::arrayWithObjects({NSNumber::numberWithBool(true)}))->str(), "[true]");
  EXPECT_EQ(log.lines().size(), 1u);

  auto unwritable = NSArray::arrayWithObjects({std::make_shared<NSObject>()});
  EXPECT_EQ(JSONFragment(*unwritable), nullptr);
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_NE(log.lines()[1].find("-JSONFragment failed. Error trace is: "), std::string::npos);
}
