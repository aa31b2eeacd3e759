#include <gtest/gtest.h>

#include "ads/foundation/ORVAdURLStash.h"

namespace {

NSURLPtr url(const char* text) { return NSURL::URLWithString(text); }

TEST(AdURLStash, CanonicalForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://adhost/x/#top", "http://adhost:80/x"},
      {"https://adhost/p/", "https://adhost:80/p"},
      {"http://adhost:80/x/", "http://adhost:80/x/"},
      {"http://adhost/adhost/a#1", "http://adhost:80/adhost:80/a"},
      {"file:///tmp/a/", "file:///tmp/a/"},
  };
  for (const auto& [text, canonical] : cases) {
    auto result = ORVAdURLStash::canonicalURLForURL(url(text));
    ASSERT_TRUE(result) << text;
    EXPECT_EQ(result->absoluteString(), canonical) << text;
  }
  EXPECT_FALSE(ORVAdURLStash::canonicalURLForURL(nullptr));
}

TEST(AdURLStash, LooksViewsUpByCanonicalURL) {
  UIView view, other;
  ORVAdURLStash::add(url("http://adhost/a#1"), &view);
  EXPECT_EQ(ORVAdURLStash::viewForURL(url("http://adhost/a/")), &view);
  EXPECT_EQ(ORVAdURLStash::viewForURL(url("http://adhost:80/a/")), nullptr);
  ORVAdURLStash::add(url("http://adhost:8080/b"), &other);
  EXPECT_EQ(ORVAdURLStash::viewForURL(url("http://adhost:8080/b")), &other);
  EXPECT_EQ(ORVAdURLStash::viewForURL(url("http://adhost/b")), nullptr);
  ORVAdURLStash::add(url("http://adhost/a"), &other);
  EXPECT_EQ(ORVAdURLStash::viewForURL(url("http://adhost/a")), &other);
  ORVAdURLStash::remove(url("http://adhost/a/"));
  ORVAdURLStash::remove(url("http://adhost:8080/b"));
  EXPECT_FALSE(ORVAdURLStash::hasStashedURLs());
  ORVAdURLStash::add(nullptr, &view);
  EXPECT_FALSE(ORVAdURLStash::hasStashedURLs());
}

}  // namespace
