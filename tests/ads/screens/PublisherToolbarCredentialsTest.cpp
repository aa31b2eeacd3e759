/*
 * Checks how the toolbar's sign-in is kept in the user defaults under a single key. The static
 * query looks only at the type of what is stored, while the objects read, write and remove it.
 * Each test takes the key away again, because the standard defaults are shared.
 */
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
    // The first case stores null, which has to count as nothing stored.
    defaults->setObjectForKey(c.stored, kORVPublisherToolbarCredentialsKey);
    EXPECT_EQ(ORVPublisherToolbarCredentials::hasToolbarCredentials(), c.expected) << c.name;
  }
  defaults->removeObjectForKey(kORVPublisherToolbarCredentialsKey);
}

// What one toolbar stores, the next one (and the request road) finds; a
// clear removes the key itself, not just its content.
TEST(PublisherToolbarCredentials, StoredOnesOutliveTheObjectAndClearingRemovesTheKey) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->removeObjectForKey(kORVPublisherToolbarCredentialsKey);
  // With no key the answer is null, not an empty dictionary.
  EXPECT_EQ(ORVPublisherToolbarCredentials().credentials(), nullptr);

  auto given = NSMutableDictionary::dictionary();
  given->setObjectForKey(NSStr("1"), "a");
  given->setObjectForKey(NSStr("2"), "b");
  ORVPublisherToolbarCredentials().storeCredentials(given);
  given->setObjectForKey(NSStr("3"), "c");  // the stored copy is not the caller's dictionary

  // A separate object, so whatever it finds can only have come through the defaults.
  ORVPublisherToolbarCredentials next;
  ASSERT_TRUE(next.credentials());
  // Still two: the "c" added after storing changed the caller's dictionary alone.
  EXPECT_EQ(next.credentials()->count(), 2u);
  EXPECT_EQ(next.credentials()->objectForKey("b")->description(), "2");
  EXPECT_TRUE(ORVPublisherToolbarCredentials::hasToolbarCredentials());

  next.clearCredentials();
  EXPECT_EQ(next.credentials(), nullptr);
  EXPECT_EQ(defaults->objectForKey(kORVPublisherToolbarCredentialsKey), nullptr);
  EXPECT_FALSE(ORVPublisherToolbarCredentials::hasToolbarCredentials());
}

}  // namespace
