/*
 * Pins down how the URL helpers edit, read and compare URLs: adding parameters, looking one up,
 * turning a query into a dictionary, cutting the fragment, comparing host and scheme, and
 * splitting a list. The inputs are parsed by url() first, except the whitespace list, which is
 * handed over as plain text. Results are compared as exact text, so escaping, parameter order and
 * stray question marks all count. One test repeats the case rules under a Turkish locale, which
 * lasts only for that test's scope.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVURLAdditions.h"
#include "platform/foundation/NSNumber.h"
#include "tests/support/ScopedLocale.h"

namespace {

// Callers dereference the result at once, so the text must be one that URLWithString accepts; on
// failure the expectation prints it.
NSURLPtr url(const std::string& text) {
  auto u = NSURL::URLWithString(text);
  EXPECT_TRUE(u) << text;
  return u;
}

TEST(AppendQuery, Cases) {
  struct Case {
    const char* url;
    std::shared_ptr<NSDictionary> parameters;
    const char* expected;
  } cases[] = {
      {"http://s/aclk?a=1&adurl=http://x", NSDictionary::withStringKeys({{"b", NSNumber::numberWithInt(2)}}),
       "http://s/aclk?a=1&b=2&adurl=http://x"},
      {"http://s/p", NSDictionary::withStringKeys({{"unique", NSNumber::numberWithInt(5)}}), "http://s/p?unique=5"},
      {"http://s/p?", NSDictionary::withStringKeys({{"k", NSStr("v")}}), "http://s/p??k=v"},
      {"http://s/p?q=1", NSDictionary::withStringKeys({{"k", NSStr("a b&c")}, {"e", NSStr("")}}),
       "http://s/p?q=1&k=a%20b%26c&e"},
  };
  for (const auto& c : cases) {
    auto result = orv_appendQueryParameters(*url(c.url), *c.parameters);
    ASSERT_TRUE(result) << c.url;
    EXPECT_EQ(result->absoluteString(), c.expected);
  }
}

TEST(AppendQuery, AbsentValueAppendsTheKeyAlone) {
  EXPECT_EQ(orv_appendQueryValue(*url("http://s/p"), std::nullopt, "k")->absoluteString(), "http://s/p?k");
  EXPECT_EQ(orv_appendQueryValue(*url("http://s/p"), std::string("1"), "k")->absoluteString(), "http://s/p?k=1");
}

// The value comes back still escaped, the first of two equal keys wins (a is 1, not 3) and keys
// are case-sensitive. A piece counts only with exactly one equals sign, so both "c" and "d=1=2"
// give nothing.
TEST(ParameterValue, FirstExactPairRaw) {
  auto u = url("http://s/p?a=1&b=x%20y&c&d=1=2&a=3");
  EXPECT_EQ(orv_parameterValueForKey(*u, "b"), "x%20y");
  EXPECT_EQ(orv_parameterValueForKey(*u, "a"), "1");
  EXPECT_EQ(orv_parameterValueForKey(*u, "c"), std::nullopt);
  EXPECT_EQ(orv_parameterValueForKey(*u, "d"), std::nullopt);
  EXPECT_EQ(orv_parameterValueForKey(*u, "A"), std::nullopt);
  EXPECT_EQ(orv_parameterValueForKey(*url("http://s/p?a=1=2"), "a"), std::nullopt);
  EXPECT_EQ(orv_parameterValueForKey(*url("http://s/p"), "a"), std::nullopt);
}

TEST(QueryDictionary, SeparatorsDecodingAndCase) {
  auto lower = orv_dictionaryFromQueryParametersAndConvertKeysToLowercase(*url("http://s/p?A=1;b=%41"), true);
  EXPECT_EQ(lower->count(), 2u);
  EXPECT_EQ(lower->objectForKey("a")->description(), "1");
  EXPECT_EQ(lower->objectForKey("b")->description(), "A");

  // Of these pieces only Key, p and a survive: empty ones, "x=1=2", the bare "y" and "%E9", which
  // is not valid UTF-8 by itself, are dropped. A plus sign stays a plus, and the last a wins here,
  // whereas orv_parameterValueForKey takes the first.
  auto kept = orv_dictionaryFromQueryParametersAndConvertKeysToLowercase(
      *url("http://s/p?Key=V&&;x=1=2&y&p=a+b&bad=%E9&a=1&a=2"), false);
  EXPECT_EQ(kept->count(), 3u);
  EXPECT_EQ(kept->objectForKey("Key")->description(), "V");
  EXPECT_EQ(kept->objectForKey("p")->description(), "a+b");
  EXPECT_EQ(kept->objectForKey("a")->description(), "2");
  EXPECT_EQ(orv_dictionaryFromQueryParametersAndConvertKeysToLowercase(*url("http://s/p"), false)->count(), 0u);
}

TEST(URLPieces, ImpressionTicketFragmentHostAndScheme) {
  // The ticket is the second and third path segments, so a path of only two segments has none.
  EXPECT_EQ(orv_impressionTicket(*url("http://h/a/b/c/d")), "b/c");
  EXPECT_EQ(orv_impressionTicket(*url("http://h/x/y")), std::nullopt);
  EXPECT_EQ(orv_absoluteStringWithoutFragmentComponent(*url("http://h/p#")), "http://h/p");
  EXPECT_EQ(orv_absoluteStringWithoutFragmentComponent(*url("http://h/p#top")), "http://h/p");
  EXPECT_EQ(orv_absoluteStringWithoutFragmentComponent(*url("http://h/p?q")), "http://h/p?q");
  EXPECT_TRUE(orv_isHostEqualToString(*url("http://Host.Example/p"), "host.example", false));
  EXPECT_FALSE(orv_isHostEqualToString(*url("http://Host.Example/p"), "host.example", true));
  // A mailto URL has no host, and that must not count as equal to an empty string.
  EXPECT_FALSE(orv_isHostEqualToString(*url("mailto:a@b"), "", false));
  EXPECT_TRUE(orv_isSchemeEqualToString(*url("HTTP://h/"), "http", false));
  EXPECT_FALSE(orv_isSchemeEqualToString(*url("HTTP://h/"), "http", true));
  EXPECT_TRUE(orv_isMediationURL(*url("http://h/mads/mediate?x=1")));
  // The path alone is not enough: without a query the same address is no mediation URL.
  EXPECT_FALSE(orv_isMediationURL(*url("http://h/mads/mediate")));
}

// Hosts, schemes and query keys are protocol tokens: a Turkish desktop's
// dotless 'ı' never enters them.
TEST(URLPieces, CaseRulesOfHostsSchemesAndKeysUnderATurkishDesktop) {
  // Turkish rules lowercase 'I' to the dotless letter, which would turn LINK into something other
  // than "link" if the helpers followed the locale.
  ScopedLocale turkish(kTurkishLocale);
  EXPECT_TRUE(orv_isHostEqualToString(*url("http://LINK.EXAMPLE.COM/p"), "link.example.com", false));
  EXPECT_TRUE(orv_isSchemeEqualToString(*url("FILE:///tmp/x"), "file", false));
  EXPECT_EQ(orv_lowercaseScheme(*url("HTTPIE://x")), "httpie");
  auto lower = orv_dictionaryFromQueryParametersAndConvertKeysToLowercase(*url("http://s/p?LINK.EXAMPLE.COM%20ID=1&ID=2"), true);
  EXPECT_EQ(lower->objectForKey("id")->description(), "2");
  EXPECT_EQ(lower->count(), 2u);
}

TEST(WhitespaceSeparatedURLs, SplitsAtBlanksAndTabs) {
  // The double blank must not produce an empty entry between the first two URLs.
  auto urls = ORVURLsFromWhitespaceSeparatedString("http://a/1  http://b/2\thttp://c/3");
  ASSERT_EQ(urls.size(), 3u);
  EXPECT_EQ(urls[1]->absoluteString(), "http://b/2");
  EXPECT_TRUE(ORVURLsFromWhitespaceSeparatedString("   ").empty());
  EXPECT_TRUE(ORVURLsFromWhitespaceSeparatedString("").empty());
}

}  // namespace
