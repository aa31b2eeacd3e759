#include <gtest/gtest.h>

#include "ads/screens/ORVPublisherToolbarCredentials.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSString.h"

namespace {

TEST(PublisherToolbarCredentials, OnlyADictionaryCounts) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  const struct {
    const char* name;
    id stored;
    bool expected;
  } cases[] = {
      {"none", nullptr, false},
      {"text", NSStr("token"), false},
      {"dictionary", NSDictionary::withStringKeys({{"user", NSStr("publisher")}}), true},
      {"empty dictionary", NSDictionary::dictionary(), true},
  };
  for (const auto& c : cases) {
    defaults->setObjectForKey(c.stored, kORVPublisherToolbarCredentialsKey);
    EXPECT_EQ(ORVPublisherToolbarCredentials::hasToolbarCredentials(), c.expected) << c.name;
  }
  defaults->removeObjectForKey(kORVPublisherToolbarCredentialsKey);
}

}  // namespace
