/*
 * Checks how a dictionary of MRAID resize properties becomes a size, an offset, a close position
 * and an offscreen flag. The tests start from the same full set of six entries, remove or replace
 * some of them, and run the result through one conversion helper. They pin two separate outcomes:
 * a missing key gives no object at all, while a key that is present with an unusable value still
 * gives an object holding a default.
 */
#include "ads/web/ORVMRAIDResizeProperties.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

// All six properties, as a creative sends them; each test changes one.
std::shared_ptr<NSMutableDictionary> completeProperties() {
  // Built anew on each call, so a case may remove or overwrite keys without changing what the next
  // case starts from.
  auto properties = NSMutableDictionary::dictionary();
  properties->setObjectForKey(NSNumber::numberWithDouble(320), NSStr("width"));
  properties->setObjectForKey(NSNumber::numberWithDouble(250), NSStr("height"));
  properties->setObjectForKey(NSNumber::numberWithDouble(0), NSStr("offsetX"));
  // With one offset zero and the other negative, a conversion that took zero for missing, or lost
  // the sign, would already fail the first test.
  properties->setObjectForKey(NSNumber::numberWithDouble(-10), NSStr("offsetY"));
  properties->setObjectForKey(NSStr("top-right"), NSStr("customClosePosition"));
  properties->setObjectForKey(NSNumber::numberWithBool(true), NSStr("allowOffscreen"));
  return properties;
}

std::shared_ptr<ORVMRAIDResizeProperties> made(const std::shared_ptr<NSMutableDictionary>& dictionary) {
  return ORVMRAIDResizeProperties::MRAIDResizePropertiesWithDictionary(dictionary);
}

TEST(MRAIDResizeProperties, ReadsAllSixProperties) {
  auto properties = made(completeProperties());
  ASSERT_TRUE(properties);
  EXPECT_EQ(properties->size(), CGSizeMake(320, 250));
  EXPECT_EQ(properties->offset(), CGVectorMake(0, -10));
  EXPECT_EQ(properties->customClosePosition(), ORVMRAIDCustomClosePositionTopRight);
  EXPECT_TRUE(properties->allowOffscreen());
}

TEST(MRAIDResizeProperties, ADictionaryLackingAnyPropertyGivesNothing) {
  for (const char* key : {"width", "height", "offsetX", "offsetY", "customClosePosition", "allowOffscreen"}) {
    auto dictionary = completeProperties();
    // The key is taken out, not set to null. A null that is present is a different case, which the
    // later tests expect to convert.
    dictionary->removeObjectForKey(std::string_view(key));
    EXPECT_FALSE(made(dictionary)) << "without " << key;
  }
  EXPECT_FALSE(ORVMRAIDResizeProperties::MRAIDResizePropertiesWithDictionary(nullptr));
}

TEST(MRAIDResizeProperties, CustomClosePositionsByExactName) {
  const struct {
    id value;
    long position;
  } cases[] = {
      {NSStr("top-right"), 0},     {NSStr("top-center"), 1},    {NSStr("top-left"), 2},
      {NSStr("center"), 3},        {NSStr("bottom-right"), 4},  {NSStr("bottom-center"), 5},
      {NSStr("bottom-left"), 6},   {NSStr("BOTTOM-LEFT"), 0},   {NSStr(" bottom-left"), 0},
      {NSStr("nowhere"), 0},       {NSStr(""), 0},              {NSNumber::numberWithInt(6), 0},
      {NSNull::null(), 0},
  };
  // Names must match as a whole and in case. "BOTTOM-LEFT" and " bottom-left" fall back to 0, the
  // same value as "top-right", and so does the number 6, although 6 is what the text "bottom-left"
  // gives.
  for (const auto& c : cases) {
    auto dictionary = completeProperties();
    dictionary->setObjectForKey(c.value, NSStr("customClosePosition"));
    auto properties = made(dictionary);
    ASSERT_TRUE(properties) << c.value->description();
    EXPECT_EQ(properties->customClosePosition(), c.position) << c.value->description();
  }
}

TEST(MRAIDResizeProperties, DecimalTextGivesTheSameGeometryAsNumbers) {
  auto asNumbers = completeProperties();
  asNumbers->setObjectForKey(NSNumber::numberWithDouble(300.5), NSStr("width"));
  asNumbers->setObjectForKey(NSNumber::numberWithDouble(250.25), NSStr("height"));
  asNumbers->setObjectForKey(NSNumber::numberWithDouble(-12.5), NSStr("offsetX"));
  asNumbers->setObjectForKey(NSNumber::numberWithDouble(7), NSStr("offsetY"));
  auto asText = completeProperties();
  asText->setObjectForKey(NSStr("300.5"), NSStr("width"));
  // Text is read from its start: the leading space is skipped, and in "7px" below the reading
  // stops at the "p" and gives 7.
  asText->setObjectForKey(NSStr(" 250.25"), NSStr("height"));
  asText->setObjectForKey(NSStr("-12.5"), NSStr("offsetX"));
  asText->setObjectForKey(NSStr("7px"), NSStr("offsetY"));
  auto fromNumbers = made(asNumbers);
  auto fromText = made(asText);
  ASSERT_TRUE(fromNumbers && fromText);
  EXPECT_EQ(fromText->size(), fromNumbers->size());
  EXPECT_EQ(fromText->offset(), fromNumbers->offset());
  // Comparing with literals as well rules out both forms being wrong in the same way, such as both
  // reading as zero. The fractions are exact in binary, so plain equality works.
  EXPECT_EQ(fromText->size(), CGSizeMake(300.5, 250.25));
}

// Values that are no number at all read as zero instead of failing.
TEST(MRAIDResizeProperties, TextWithoutANumberAndOtherValuesReadAsZero) {
  auto dictionary = completeProperties();
  // Both keys are still present, which is why an object is made. Only their values are unusable,
  // one being text without digits and the other null.
  dictionary->setObjectForKey(NSStr("wide"), NSStr("width"));
  dictionary->setObjectForKey(NSNull::null(), NSStr("height"));
  auto properties = made(dictionary);
  ASSERT_TRUE(properties);
  EXPECT_EQ(properties->size(), CGSizeMake(0, 0));
}

TEST(MRAIDResizeProperties, AllowOffscreenFromNumbersAndText) {
  const struct {
    id value;
    bool allowed;
  } cases[] = {
      {NSNumber::numberWithBool(true), true}, {NSNumber::numberWithBool(false), false},
      {NSNumber::numberWithInt(2), true},     {NSNumber::numberWithInt(0), false},
      {NSStr("true"), true},                  {NSStr("YES"), true},
      {NSStr("1"), true},                     {NSStr("007"), true},
      {NSStr("false"), false},                {NSStr("no"), false},
      {NSStr("0"), false},                    {NSStr(""), false},
      {NSNull::null(), false},
  };
  // A number allows when it is not zero, so 2 counts as true. Among the texts, "007" allows
  // because its leading zeros do not decide, while "0", empty text and null do not allow.
  for (const auto& c : cases) {
    auto dictionary = completeProperties();
    dictionary->setObjectForKey(c.value, NSStr("allowOffscreen"));
    auto properties = made(dictionary);
    ASSERT_TRUE(properties) << c.value->description();
    EXPECT_EQ(properties->allowOffscreen(), c.allowed) << c.value->description();
  }
}

}  // namespace
