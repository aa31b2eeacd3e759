// The session cookie list: its replace rule, how replacing the list and
// clearing the session take its cookies out of the shared cookie storage,
// and the cookies real responses put into it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/RQHTTPRequest.h"
#include "platform/net/NSHTTPCookie.h"
#include "platform/net/NSHTTPCookieStorage.h"
#include "tests/http/RequestTestSupport.h"

namespace {

// The defaults match the domain and path that the test server's cookies show below, so a test can
// vary one part of a cookie's identity at a time.
std::shared_ptr<NSHTTPCookie> cookie(const std::string& name, const std::string& value,
                                     const std::string& domain = "127.0.0.1", const std::string& path = "/") {
  NSHTTPCookie::Properties properties;
  properties.name = name;
  properties.value = value;
  properties.domain = domain;
  properties.path = path;
  return NSHTTPCookie::cookieWithProperties(properties);
}

std::vector<std::string> sessionCookieTexts() {
  std::vector<std::string> texts;
  auto cookies = RQHTTPRequest::sessionCookies();
  for (const auto& entry : *cookies) {
    auto c = as<NSHTTPCookie>(entry);
    texts.push_back(c->domain() + c->path() + " " + c->name() + "=" + c->value());
  }
  return texts;
}

// Reads the shared storage, not the session list, so a test can tell in which of the two a cookie
// was left.
std::vector<std::string> storedNames() {
  std::vector<std::string> names;
  auto stored = NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookies();
  for (const auto& entry : *stored) {
    names.push_back(as<NSHTTPCookie>(entry)->name());
  }
  return names;
}

class SessionCookies : public ::testing::Test {
 protected:
  void SetUp() override { forgetAll(); }
  void TearDown() override { forgetAll(); }

  // The list and the storage are reached through static calls and outlive a test, so this runs on
  // both sides of each one. The storage is emptied cookie by cookie because resetting the list
  // only takes out cookies that were in the list.
  static void forgetAll() {
    RQHTTPRequest::setSessionCookies(nullptr);
    auto storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    auto stored = storage->cookies();
    for (const auto& entry : *stored) storage->deleteCookie(*as<NSHTTPCookie>(entry));
  }
};

// The value takes no part in the match. The cookies with path /other and domain localhost stay
// beside the first a, and only the last call matches it: a=1 leaves the front and a=2 goes to the
// end, so five calls leave four entries.
TEST_F(SessionCookies, ACookieWithTheSameDomainPathAndNameReplacesTheEarlierOneAtTheEnd) {
  RQHTTPRequest::addSessionCookie(cookie("a", "1"));
  RQHTTPRequest::addSessionCookie(cookie("b", "1"));
  RQHTTPRequest::addSessionCookie(cookie("a", "1", "127.0.0.1", "/other"));
  RQHTTPRequest::addSessionCookie(cookie("a", "1", "localhost"));
  RQHTTPRequest::addSessionCookie(cookie("a", "2"));

  EXPECT_EQ(sessionCookieTexts(), (std::vector<std::string>{"127.0.0.1/ b=1", "127.0.0.1/other a=1",
                                                            "localhost/ a=1", "127.0.0.1/ a=2"}));
}

TEST_F(SessionCookies, ReplacingTheListDeletesTheEarlierSessionCookiesFromTheSharedStorage) {
  auto storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  auto session = cookie("session", "1");
  auto kept = cookie("kept", "1");
  storage->setCookie(session);
  storage->setCookie(kept);
  // Only this cookie joins the session list; kept is in the storage alone, which is what spares it
  // from the replacement below.
  RQHTTPRequest::addSessionCookie(session);

  auto replacement = NSMutableArray::array();
  replacement->addObject(cookie("next", "1"));
  RQHTTPRequest::setSessionCookies(replacement);

  EXPECT_EQ(storedNames(), std::vector<std::string>{"kept"});
  // Compares pointers: the array handed in must itself be the session list, not an equal copy.
  EXPECT_EQ(RQHTTPRequest::sessionCookies(), replacement);
}

TEST_F(SessionCookies, CookiesReceivedWithPersistenceAreSessionCookiesUntilTheSessionIsCleared) {
  HTTPTestServer server;
  server.route("/set", [](const Request&) {
    auto response = Response::text("ok");
    response.headers.push_back({"Set-Cookie", "visit=1; Path=/"});
    response.headers.push_back({"Set-Cookie", "theme=dark; Path=/"});
    return response;
  });
  server.route("/other", [](const Request&) {
    auto response = Response::text("ok");
    response.headers.push_back({"Set-Cookie", "other=1; Path=/"});
    return response;
  });
  // The second response sets the same cookies again: each is replaced, not added.
  for (int i = 0; i < 2; ++i) {
    auto kept = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/set")));
    kept->startSynchronous();
    ASSERT_FALSE(kept->error());
  }
  auto notKept = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/other")));
  // With persistence off, the cookie other must turn up neither in the list nor in the storage.
  notKept->setUseCookiePersistence(false);
  notKept->startSynchronous();
  ASSERT_FALSE(notKept->error());

  EXPECT_EQ(sessionCookieTexts(), (std::vector<std::string>{"127.0.0.1/ visit=1", "127.0.0.1/ theme=dark"}));
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"visit", "theme"}));

  RQHTTPRequest::clearSession();
  EXPECT_TRUE(storedNames().empty());
  EXPECT_TRUE(sessionCookieTexts().empty());
}

}  // namespace
