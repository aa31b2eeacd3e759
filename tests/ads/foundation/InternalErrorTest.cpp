/*
 * Checks the helpers that build the SDK's private errors and look up texts for their codes. The
 * lookup is separate from the building: an error carries just the description it is given.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVInternalError.h"

namespace {

TEST(InternalError, CarriesItsDescriptionUnderBothKeys) {
  // The text passed in is kept, although code 2 has the text "Internal error." in the lookup.
  auto error = orv_errorWithCode(2, std::string("Invalid JSON object."));
  EXPECT_EQ(error->domain(), "com.orvane.ads.private");
  EXPECT_EQ(error->code(), 2);
  EXPECT_EQ(error->userInfo()->count(), 2u);
  EXPECT_EQ(error->localizedDescription(), "Invalid JSON object.");
  EXPECT_EQ(error->localizedFailureReason(), "Invalid JSON object.");
}

TEST(InternalError, WithoutDescriptionHasNoUserInformation) {
  auto error = orv_errorWithCode(3, std::nullopt);
  EXPECT_EQ(error->domain(), "com.orvane.ads.private");
  // User information is an empty dictionary here, not null.
  EXPECT_EQ(error->userInfo()->count(), 0u);
  auto other = orv_errorWithDomain("com.orvane.ads", 12, std::string("Invalid argument."));
  EXPECT_EQ(other->domain(), "com.orvane.ads");
}

TEST(InternalError, TextsOfCodes) {
  const std::pair<long long, std::optional<std::string>> cases[] = {
      {1, "File could not be read."}, {2, "Internal error."}, {3, "Invalid argument."},
      {0, std::nullopt},              {4, std::nullopt},      {-1, std::nullopt}};
  for (const auto& [code, text] : cases) EXPECT_EQ(orv_localizedDescriptionForErrorCode(code), text) << code;
}

}  // namespace
