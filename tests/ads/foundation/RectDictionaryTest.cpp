/*
 * Checks the conversion between rectangles and dictionaries with the keys x, y, width and height.
 * All four have to be numbers. Otherwise the result is the zero rectangle, and an error is handed
 * out if the caller gave a place for it.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVRectDictionary.h"
#include "platform/foundation/NSNumber.h"

namespace {

TEST(RectDictionary, AllFourNumbersMakeTheRectangle) {
  auto dictionary = NSDictionary::withStringKeys({{"x", NSNumber::numberWithInt(1)},
                                                  {"y", NSNumber::numberWithDouble(2.5)},
                                                  {"width", NSNumber::numberWithInt(3)},
                                                  {"height", NSNumber::numberWithInt(4)}});
  NSErrorPtr error;
  EXPECT_EQ(ORVCGRectFromDictionary(*dictionary, &error), CGRectMake(1, 2.5, 3, 4));
  EXPECT_FALSE(error);
  // A rectangle survives the way into a dictionary and back, including its fraction.
  auto back = ORVDictionaryFromCGRect(CGRectMake(1, 2.5, 3, 4));
  EXPECT_EQ(ORVCGRectFromDictionary(*back, nullptr), CGRectMake(1, 2.5, 3, 4));
}

TEST(RectDictionary, MissingOrNonNumericValuesGiveTheZeroRectangleAndAnError) {
  // The first case lacks height. In the second, width is the string "3", which is refused and not
  // parsed.
  const std::shared_ptr<NSDictionary> cases[] = {
      NSDictionary::withStringKeys(
          {{"x", NSNumber::numberWithInt(1)}, {"y", NSNumber::numberWithInt(2)}, {"width", NSNumber::numberWithInt(3)}}),
      NSDictionary::withStringKeys({{"x", NSNumber::numberWithInt(1)},
                                    {"y", NSNumber::numberWithInt(2)},
                                    {"width", NSStr("3")},
                                    {"height", NSNumber::numberWithInt(4)}}),
  };
  for (const auto& dictionary : cases) {
    // Declared inside the loop so that an error from the previous case cannot satisfy the check.
    NSErrorPtr error;
    EXPECT_EQ(ORVCGRectFromDictionary(*dictionary, &error), CGRectZero);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "cg_rect_conversion");
    EXPECT_EQ(error->code(), 1);
    EXPECT_EQ(error->userInfo()->count(), 1u);
    // Finding the text at position 0 makes this a prefix check, as the rest of the message is left
    // open.
    EXPECT_EQ(error->localizedDescription().rfind("Invalid SDK Core rectangle ", 0), 0u);
    // Passing null for the error is allowed and does not change the result.
    EXPECT_EQ(ORVCGRectFromDictionary(*dictionary, nullptr), CGRectZero);
  }
}

}  // namespace
