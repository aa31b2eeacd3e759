/*
 * Checks ORVLocation, which holds either a precise position or a free text description. A precise
 * position has a dictionary form with scaled numbers for sending, while a described one has text
 * alone. Equality, copying and hashing are checked on top of these two kinds.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVLocation.h"
#include "platform/foundation/NSNumber.h"
#include "tests/support/ScopedLocale.h"

namespace {

TEST(Location, PositionsThatAreNotPrecise) {
  // Zero in either coordinate is refused, as are values outside the valid degrees. A latitude of
  // 1e-8 is close enough to zero to be refused as well.
  const double cases[][2] = {{0, 10}, {10, 0}, {91, 10}, {10, -181}, {1e-8, 10}};
  for (const auto& c : cases) EXPECT_FALSE(ORVLocation::locationWithLatitude(c[0], c[1], 5)) << c[0] << "," << c[1];
  EXPECT_FALSE(ORVLocation::locationWithDescription(""));
}

TEST(Location, WireFormOfAPrecisePosition) {
  auto location = ORVLocation::locationWithLatitude(1.5, -2.25, 15);
  ASSERT_TRUE(location);
  auto form = location->dictionaryRepresentation();
  // Degrees are scaled by 1e7, so 1.5 becomes 15000000. The radius is scaled by 1000 and the time
  // by 1e6.
  EXPECT_EQ(as<NSNumber>(form->objectForKey("lat"))->longLongValue(), 15000000);
  EXPECT_EQ(as<NSNumber>(form->objectForKey("long"))->longLongValue(), -22500000);
  EXPECT_DOUBLE_EQ(as<NSNumber>(form->objectForKey("radius"))->doubleValue(), 15000);
  EXPECT_DOUBLE_EQ(as<NSNumber>(form->objectForKey("time"))->doubleValue(), location->timestamp() * 1e6);
  EXPECT_EQ(location->locationDescription(), "1.500000,-2.250000");
}

TEST(Location, WireFormUnderAGermanDesktop) {
  // German number formatting writes a decimal comma, which would clash with the comma between the
  // coordinates.
  ScopedLocale german(kGermanLocale);
  EXPECT_EQ(ORVLocation::locationWithLatitude(1.5, -2.25, 15)->locationDescription(), "1.500000,-2.250000");
}

TEST(Location, DescribedLocation) {
  auto location = ORVLocation::locationWithDescription("Zurich 8001");
  ASSERT_TRUE(location);
  EXPECT_FALSE(location->isPreciseLocation());
  EXPECT_FALSE(location->dictionaryRepresentation());
  EXPECT_EQ(location->locationDescription(), "Zurich 8001");
}

TEST(Location, Equality) {
  auto a = ORVLocation::locationWithLatitude(10, 20, 5);
  // Coordinates are compared with a tolerance: a difference of 1e-8 degrees is ignored, one of
  // 1e-6 is not.
  EXPECT_TRUE(a->isEqual(ORVLocation::locationWithLatitude(10 + 1e-8, 20, 5).get()));
  EXPECT_FALSE(a->isEqual(ORVLocation::locationWithLatitude(10 + 1e-6, 20, 5).get()));
  // The text equals the position's own description, yet the two kinds of location stay different.
  EXPECT_FALSE(a->isEqual(ORVLocation::locationWithDescription("10.000000,20.000000").get()));
  EXPECT_FALSE(a->isEqual(NSStr("x").get()));
  EXPECT_TRUE(ORVLocation::locationWithDescription("x")->isEqual(ORVLocation::locationWithDescription("x").get()));
}

TEST(Location, CopiesKeepTheTimestamp) {
  auto original = ORVLocation::locationWithLatitude(10, 20, 5);
  // A time set by hand shows that the copy carries it over instead of taking a new one.
  original->setTimestamp(1000);
  auto copy = original->copy();
  EXPECT_EQ(copy->timestamp(), 1000);
  EXPECT_TRUE(copy->dictionaryRepresentation()->isEqual(original->dictionaryRepresentation().get()));
  EXPECT_EQ(copy->hash(), original->hash());
  auto described = ORVLocation::locationWithDescription("here");
  EXPECT_TRUE(described->copy()->isEqual(described.get()));
}

}  // namespace
