/*
 * Covers a stash, shared through static functions, that finds views by a canonical form of their
 * ad URL, so that differently written addresses of one page meet at the same entry.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVAdURLStash.h"

namespace {

NSURLPtr stashURL(const char* text) { return NSURL::URLWithString(text); }

TEST(AdURLStash, CanonicalForms) {
  // A URL that already names a port comes back unchanged, trailing slash included, and so does a
  // file URL.
  const std::pair<const char*, const char*> cases[] = {
      {"http://adhost/x/#top", "http://adhost:80/x"},
      {"https://adhost/p/", "https://adhost:80/p"},
      {"http://adhost:80/x/", "http://adhost:80/x/"},
      {"http://adhost/adhost/a#1", "http://adhost:80/adhost:80/a"},
      {"file:///tmp/a/", "file:///tmp/a/"},
  };
  for (const auto& [text, canonical] : cases) {
    auto result = ORVAdURLStash::canonicalURLForURL(stashURL(text));
    ASSERT_TRUE(result) << text;
    EXPECT_EQ(result->absoluteString(), canonical) << text;
  }
  EXPECT_FALSE(ORVAdURLStash::canonicalURLForURL(nullptr));
}

TEST(AdURLStash, LooksViewsUpByCanonicalURL) {
  UIView view, other;
  ORVAdURLStash::add(stashURL("http://adhost/a#1"), &view);
  EXPECT_EQ(ORVAdURLStash::viewForURL(stashURL("http://adhost/a/")), &view);
  EXPECT_EQ(ORVAdURLStash::viewForURL(stashURL("http://adhost:80/a/")), nullptr);
  ORVAdURLStash::add(stashURL("http://adhost:8080/b"), &other);
  EXPECT_EQ(ORVAdURLStash::viewForURL(stashURL("http://adhost:8080/b")), &other);
  EXPECT_EQ(ORVAdURLStash::viewForURL(stashURL("http://adhost/b")), nullptr);
  // Adding under a key already present replaces the view.
  ORVAdURLStash::add(stashURL("http://adhost/a"), &other);
  EXPECT_EQ(ORVAdURLStash::viewForURL(stashURL("http://adhost/a")), &other);
  // Removal canonicalizes too. Both entries must go, since the stash outlives this test and its
  // local views.
  ORVAdURLStash::remove(stashURL("http://adhost/a/"));
  ORVAdURLStash::remove(stashURL("http://adhost:8080/b"));
  EXPECT_FALSE(ORVAdURLStash::hasStashedURLs());
  ORVAdURLStash::add(nullptr, &view);
  EXPECT_FALSE(ORVAdURLStash::hasStashedURLs());
}

}  // namespace
