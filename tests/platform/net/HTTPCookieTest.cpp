/*
 * Checks how Set-Cookie text becomes cookies, how cookies become a request header, and which
 * stored cookies a URL gets back. The parsing cases use parse and only and never touch the
 * storage. The storage cases use a fixture: store parses a header for one URL and puts the result
 * in the shared storage, and namesFor asks that storage what a URL would receive. Cookies left by
 * one test would show up in the next, so the fixture empties the storage after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/NSHTTPCookie.h"
#include "platform/net/NSHTTPCookieStorage.h"

namespace {

// The header goes in as one string, so several cookies have to be joined with commas. The URL
// supplies the domain and path that a cookie leaves out.
std::shared_ptr<NSArray> parse(const std::string& setCookie, const std::string& url) {
  auto fields = NSDictionary::withStringKeys({{"Set-Cookie", NSStr(setCookie)}});
  return NSHTTPCookie::cookiesWithResponseHeaderFields(*fields, NSURL::URLWithString(url));
}

// Null stands for any count but one, so an ASSERT_TRUE on the result catches both a refused cookie
// and a header split too often.
std::shared_ptr<NSHTTPCookie> only(const std::string& setCookie, const std::string& url) {
  auto cookies = parse(setCookie, url);
  return cookies->count() == 1 ? as<NSHTTPCookie>(cookies->objectAtIndex(0)) : nullptr;
}

TEST(HTTPCookie, ReadsAttributes) {
  auto cookie = only("sid=abc123; Domain=Example.com; Path=/app; Secure; HttpOnly; Expires=Wed, 09 Jun 2100 10:18:14 GMT",
                     "https://www.example.com/app/page");
  ASSERT_TRUE(cookie);
  EXPECT_EQ(cookie->name(), "sid");
  EXPECT_EQ(cookie->value(), "abc123");
  // A Domain attribute comes back in lower case with a leading dot, which tells it from the bare
  // host name of a cookie without one.
  EXPECT_EQ(cookie->domain(), ".example.com");
  EXPECT_EQ(cookie->path(), "/app");
  EXPECT_TRUE(cookie->isSecure());
  EXPECT_TRUE(cookie->isHTTPOnly());
  EXPECT_FALSE(cookie->isSessionOnly());

  auto hostOnly = only("a=1", "http://www.example.com/dir/page.html");
  ASSERT_TRUE(hostOnly);
  EXPECT_EQ(hostOnly->domain(), "www.example.com");
  // Without a Path attribute the path is the URL's directory: /dir/page.html gives /dir, with no
  // trailing slash.
  EXPECT_EQ(hostOnly->path(), "/dir");
  EXPECT_TRUE(hostOnly->isSessionOnly());
}

TEST(HTTPCookie, SplitsJoinedFieldsButNotExpiryDates) {
  // Of the three commas, the one after Wed belongs to the date and the other two separate cookies.
  // The last cookie has an empty value, which is allowed, unlike an empty name.
  auto cookies = parse("a=1; Expires=Wed, 09-Jun-2100 10:18:14 GMT, b=2; Path=/, c=", "http://example.com/");
  ASSERT_EQ(cookies->count(), 3u);
  EXPECT_EQ(as<NSHTTPCookie>(cookies->objectAtIndex(0))->name(), "a");
  EXPECT_FALSE(as<NSHTTPCookie>(cookies->objectAtIndex(0))->isSessionOnly());
  EXPECT_EQ(as<NSHTTPCookie>(cookies->objectAtIndex(1))->name(), "b");
  EXPECT_EQ(as<NSHTTPCookie>(cookies->objectAtIndex(2))->value(), "");
}

TEST(HTTPCookie, RefusesMalformedAndForeignCookies) {
  // ample.com is a plain string suffix of example.com but does not start at a dot, so comparing
  // line ends alone would wrongly accept it.
  for (const char* text : {"", "novalue", "=value", "a=1; Domain=other.com", "a=1; Domain=ample.com"}) {
    EXPECT_EQ(parse(text, "http://example.com/")->count(), 0u) << text;
  }
  EXPECT_EQ(parse("a=1", "file:///tmp/x")->count(), 0u);
}

TEST(HTTPCookie, RequestHeaderJoinsInOrder) {
  auto cookies = parse("a=1, b=2", "http://example.com/");
  auto fields = NSHTTPCookie::requestHeaderFieldsWithCookies(*cookies);
  EXPECT_EQ(fields->objectForKey("Cookie")->description(), "a=1; b=2");
  // With no cookies the dictionary has no Cookie field at all, rather than an empty one.
  EXPECT_EQ(NSHTTPCookie::requestHeaderFieldsWithCookies(*NSArray::array())->count(), 0u);
}

class CookieStorageTest : public testing::Test {
 protected:
  // Also called by hand between table cases. Running it on an empty storage does nothing.
  void TearDown() override {
    auto all = storage->cookies();
    for (std::size_t i = 0; i < all->count(); ++i) storage->deleteCookie(*as<NSHTTPCookie>(all->objectAtIndex(i)));
  }
  // Keeps the order the storage answers in, so comparing the result with a list checks order as
  // well as content.
  std::vector<std::string> namesFor(const std::string& url) {
    std::vector<std::string> names;
    auto cookies = storage->cookiesForURL(NSURL::URLWithString(url));
    for (std::size_t i = 0; i < cookies->count(); ++i) {
      auto cookie = as<NSHTTPCookie>(cookies->objectAtIndex(i));
      names.push_back(cookie->name() + "=" + cookie->value());
    }
    return names;
  }
  void store(const std::string& setCookie, const std::string& url) {
    storage->setCookies(*parse(setCookie, url), NSURL::URLWithString(url));
  }
  std::shared_ptr<NSHTTPCookieStorage> storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
};

TEST_F(CookieStorageTest, AnswersByDomainPathAndSecurityInStorageOrder) {
  store("host=1", "http://www.example.com/");
  store("domain=2; Domain=example.com", "http://www.example.com/");
  store("deep=3; Path=/app", "http://www.example.com/");
  store("secure=4; Secure", "https://www.example.com/");
  struct Case {
    const char* url;
    std::vector<std::string> expected;
  } cases[] = {
      {"http://www.example.com/", {"host=1", "domain=2"}},
      {"http://www.example.com/app/x", {"host=1", "domain=2", "deep=3"}},
      {"http://www.example.com/application", {"host=1", "domain=2"}},
      {"https://www.example.com/", {"host=1", "domain=2", "secure=4"}},
      {"http://api.example.com/", {"domain=2"}},
      {"http://example.com/", {"domain=2"}},
      {"http://other.com/", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(namesFor(c.url), c.expected) << c.url;
}

TEST_F(CookieStorageTest, CookiesOfAnAddressReachThatAddressAlone) {
  store("plain=1", "http://127.0.0.1/");
  store("self=2; Domain=127.0.0.1", "http://127.0.0.1/");
  store("tail=3; Domain=0.1", "http://127.0.0.1/");
  store("last=4; Domain=1", "http://127.0.0.1/");
  store("short=5; Domain=0.0.1", "http://127.0.0.1/");
  store("v6=6; Domain=0:1", "http://[::1]/");
  store("v6self=7; Domain=::1", "http://[::1]/");
  struct Case {
    const char* url;
    std::vector<std::string> expected;
  } cases[] = {
      {"http://127.0.0.1/", {"plain=1", "self=2"}},
      {"http://127.1.0.1/", {}},
      {"http://10.0.0.1/", {}},
      {"http://1/", {}},
      {"http://x.127.0.0.1/", {}},
      {"http://[::1]/", {"v6self=7"}},
      {"http://[::2]/", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(namesFor(c.url), c.expected) << c.url;
}

TEST_F(CookieStorageTest, PublicSuffixesTakeNoCookies) {
  struct Case {
    const char* setCookie;
    const char* from;
    const char* askedBy;
    std::vector<std::string> expected;
  } cases[] = {
      {"tld=1; Domain=com", "http://shop.example.com/", "http://other.com/", {}},
      {"tld=1; Domain=.com", "http://shop.example.com/", "http://shop.example.com/", {}},
      {"uk=2; Domain=co.uk", "http://shop.example.co.uk/", "http://bank.co.uk/", {}},
      {"uk=2; Domain=co.uk", "http://shop.example.co.uk/", "http://shop.example.co.uk/", {}},
      {"hosted=3; Domain=github.io", "http://me.github.io/", "http://you.github.io/", {}},
      // The registrable domain itself is no suffix.
      {"site=4; Domain=example.co.uk", "http://shop.example.co.uk/", "http://www.example.co.uk/", {"site=4"}},
      // A suffix that is the host's own name keeps the cookie to the host.
      {"own=5; Domain=github.io", "http://github.io/", "http://github.io/", {"own=5"}},
      {"own=5; Domain=github.io", "http://github.io/", "http://me.github.io/", {}},
  };
  for (const auto& c : cases) {
    store(c.setCookie, c.from);
    EXPECT_EQ(namesFor(c.askedBy), c.expected) << c.setCookie << " from " << c.from;
    // Cases reuse names and hosts, so a cookie kept by one must be gone before the next is stored.
    TearDown();
  }
}

TEST_F(CookieStorageTest, ReplacesInPlaceAndDeletesExpired) {
  store("a=1", "http://example.com/");
  store("b=2", "http://example.com/");
  store("a=3", "http://example.com/");
  // The second store of a changes its value but keeps its place ahead of b.
  EXPECT_EQ(namesFor("http://example.com/"), (std::vector<std::string>{"a=3", "b=2"}));
  // Deletion goes by the cookie's identity and not its value: a=gone removes a=3. Max-Age=0 and a
  // past Expires both work this way.
  store("a=gone; Max-Age=0", "http://example.com/");
  store("b=gone; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "http://example.com/");
  EXPECT_TRUE(namesFor("http://example.com/").empty());
}

TEST_F(CookieStorageTest, SafeFromManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is copied because the loop changes it while the threads run; the rest is captured by
    // reference and outlives them, as they are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        store("c" + std::to_string(t) + "=" + std::to_string(i), "http://example.com/");
        storage->cookiesForURL(NSURL::URLWithString("http://example.com/"));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  auto names = namesFor("http://example.com/");
  std::sort(names.begin(), names.end());  // the threads' first stores race
  // Each thread writes only its own name, in order, so its last store, 199, must remain however
  // the threads interleave.
  EXPECT_EQ(names, (std::vector<std::string>{"c0=199", "c1=199", "c2=199", "c3=199"}));
}

}  // namespace
