// The session stores of accepted credentials: which record a request finds,
// how storing and removing treat records, and what forgetting the session
// leaves.

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSNumber.h"
#include "platform/net/HTTPCredentialKeys.h"
#include "tests/http/AnsweringCacheBase.h"

namespace {

// Every call makes a new dictionary. That matters here because the stores tell credentials apart
// by object, so a test that wants two records to share credentials must pass the same pointer
// twice.
std::shared_ptr<NSDictionary> credentials(const std::string& user, const std::string& password) {
  return NSDictionary::withStringKeys(
      {{kCFHTTPAuthenticationUsername, NSStr(user)}, {kCFHTTPAuthenticationPassword, NSStr(password)}});
}

// Builds a record with the keys the lookup reads. An empty realm leaves the realm key out
// altogether, which gives a record without a realm rather than one whose realm is an empty string.
std::shared_ptr<NSDictionary> serverRecord(const std::string& url, std::shared_ptr<NSDictionary> accepted,
                                           const std::string& realm = "") {
  auto record = NSMutableDictionary::dictionary();
  record->setObjectForKey(std::move(accepted), "Credentials");
  record->setObjectForKey(NSURL::URLWithString(url), "URL");
  record->setObjectForKey(NSStr("Basic"), "AuthenticationScheme");
  if (!realm.empty()) record->setObjectForKey(NSStr(realm), "AuthenticationRealm");
  return record;
}

// A proxy record is found by host and port, so it carries these two in place of the URL that a
// server record has.
std::shared_ptr<NSDictionary> proxyRecord(const std::string& host, int port, std::shared_ptr<NSDictionary> accepted) {
  return NSDictionary::withStringKeys({{"Credentials", std::move(accepted)},
                                       {"Host", NSStr(host)},
                                       {"Port", NSNumber::numberWithInt(port)},
                                       {"AuthenticationScheme", NSStr("Basic")}});
}

// Turns a lookup result into a string that the case tables can hold. A null record becomes
// "(none)", so a case that expects no match is compared the same way as one that expects a user.
std::string userOf(const std::shared_ptr<NSDictionary>& record) {
  if (!record) return "(none)";
  auto accepted = as<NSDictionary>(record->objectForKey("Credentials"));
  return accepted->objectForKey(kCFHTTPAuthenticationUsername)->description();
}

// Takes the session lock for the read, since the accessors hand out the live arrays. The mutex is
// recursive, so a caller that already holds it may still call this.
std::size_t count(const std::shared_ptr<NSMutableArray>& store) {
  std::lock_guard<std::recursive_mutex> lock(RQHTTPRequest::sessionCredentialsLock());
  return store->count();
}

class SessionCredentials : public ::testing::Test {
 protected:
  void SetUp() override { forgetAll(); }
  void TearDown() override { forgetAll(); }

  // Empties both stores directly. clearSession() would not do as a reset, because it leaves the
  // proxy records in place.
  static void forgetAll() {
    std::lock_guard<std::recursive_mutex> lock(RQHTTPRequest::sessionCredentialsLock());
    RQHTTPRequest::sessionCredentialsStore()->removeAllObjects();
    RQHTTPRequest::sessionProxyCredentialsStore()->removeAllObjects();
  }

  static void store(const std::shared_ptr<NSDictionary>& record) {
    RQHTTPRequest::storeAuthenticationCredentialsInSessionStore(record);
  }

  static std::shared_ptr<RQHTTPRequest> request(const std::string& url) {
    return RQHTTPRequest::requestWithURL(NSURL::URLWithString(url));
  }
};

// Three records cover the lookup order. /b finds "second" although "first" is an earlier match for
// the same server, so an exact URL must win over store order; /other has no exact record and takes
// the earliest one. Scheme, host string and port must all agree, and a missing port is not filled
// in: port 80 does not match the record without a port.
TEST_F(SessionCredentials, ServerLookupPrefersTheExactURLThenTheFirstRecordForTheServer) {
  store(serverRecord("http://127.0.0.1:8080/a", credentials("first", "p")));
  store(serverRecord("http://127.0.0.1:8080/b", credentials("second", "p")));
  store(serverRecord("http://127.0.0.1/c", credentials("portless", "p")));

  struct Case {
    const char* url;
    const char* found;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/b", "second"},    // exact, although a server match comes first
      {"http://127.0.0.1:8080/a", "first"},     // exact
      {"http://127.0.0.1:8080/other", "first"}, // same server: the first in store order
      {"http://127.0.0.1/other", "portless"},   // both without a port
      {"http://127.0.0.1:80/other", "(none)"},  // a port on one side only
      {"http://127.0.0.1:9090/a", "(none)"},    // another port
      {"https://127.0.0.1:8080/a", "(none)"},   // another scheme
      {"http://localhost:8080/a", "(none)"},    // another host string
  };
  for (const auto& c : cases) {
    // The request is only built, never started, so the lookup is tested without any connection.
    EXPECT_EQ(userOf(request(c.url)->findSessionAuthenticationCredentials()), c.found) << c.url;
  }
}

// A realm rules a record out only when the request and the record both have one and the two
// differ. With "Users", the exact record for /a is passed over for its realm "Admin", and the
// lookup goes on to the record of /b, which has none.
TEST_F(SessionCredentials, RecordsOfAnotherRealmAreSkippedWhenBothRealmsAreKnown) {
  store(serverRecord("http://127.0.0.1:8080/a", credentials("admin", "p"), "Admin"));
  store(serverRecord("http://127.0.0.1:8080/b", credentials("open", "p")));

  struct Case {
    const char* url;
    const char* realm;
    const char* found;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/a", "Admin", "admin"},
      {"http://127.0.0.1:8080/a", "Users", "open"},   // the exact record is of another realm
      {"http://127.0.0.1:8080/a", "", "admin"},       // the request's realm is not known yet
      {"http://127.0.0.1:8080/x", "Users", "open"},   // a record without a realm serves any
  };
  for (const auto& c : cases) {
    auto r = request(c.url);
    // Set by hand, since no server challenge supplies a realm here.
    r->setAuthenticationRealm(c.realm);
    EXPECT_EQ(userOf(r->findSessionAuthenticationCredentials()), c.found) << c.url << " " << c.realm;
  }
}

// A request's own user name and password filter the records before URL or server can decide. For
// /a with ann and "new", the exact record holds "old" and is skipped, /b belongs to bob, and the
// record of /c is the one returned.
TEST_F(SessionCredentials, RequestsWithTheirOwnCredentialsOnlyTakeARecordWithTheSameOnes) {
  store(serverRecord("http://127.0.0.1:8080/a", credentials("ann", "old")));
  store(serverRecord("http://127.0.0.1:8080/b", credentials("bob", "secret")));
  store(serverRecord("http://127.0.0.1:8080/c", credentials("ann", "new")));

  struct Case {
    const char* url;
    const char* user;
    const char* password;
    const char* found;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/a", "ann", "new", "ann"},      // the exact record has another password
      {"http://127.0.0.1:8080/x", "bob", "secret", "bob"},
      {"http://127.0.0.1:8080/x", "bob", "wrong", "(none)"},
      {"http://127.0.0.1:8080/x", "carl", "secret", "(none)"},
      {"http://127.0.0.1:8080/b", "bob", "", "bob"},          // without a password the request takes any
  };
  for (const auto& c : cases) {
    auto r = request(c.url);
    r->setUsername(c.user);
    r->setPassword(c.password);
    auto found = r->findSessionAuthenticationCredentials();
    EXPECT_EQ(userOf(found), c.found) << c.url << " " << c.user << ":" << c.password;
    // Two records belong to ann, so the user name alone can't show which one was found; the
    // password does. The case with an empty password is left out, because there the record's
    // password is meant to differ from the request's.
    if (found && *c.password) {
      auto accepted = as<NSDictionary>(found->objectForKey("Credentials"));
      EXPECT_EQ(accepted->objectForKey(kCFHTTPAuthenticationPassword)->description(), c.password);
    }
  }
}

// The store goes from a, b to b, c when the shared dictionary comes in again with another URL: the
// old record is dropped and the new one appended. The second dictionary for bob is equal to the
// first but another object, so d is added and b stays.
TEST_F(SessionCredentials, StoringTheSameCredentialsObjectAgainReplacesItsRecordAtTheEnd) {
  auto shared = credentials("ann", "p");
  store(serverRecord("http://127.0.0.1:8080/a", shared));
  store(serverRecord("http://127.0.0.1:8080/b", credentials("bob", "p")));
  store(serverRecord("http://127.0.0.1:8080/c", shared));
  // An equal but distinct dictionary is another record.
  store(serverRecord("http://127.0.0.1:8080/d", credentials("bob", "p")));

  auto live = RQHTTPRequest::sessionCredentialsStore();
  // The loop walks the live array, so the lock is held until the test ends.
  std::lock_guard<std::recursive_mutex> lock(RQHTTPRequest::sessionCredentialsLock());
  std::vector<std::string> urls;
  for (const auto& entry : *live) urls.push_back(as<NSDictionary>(entry)->objectForKey("URL")->description());
  EXPECT_EQ(urls, (std::vector<std::string>{"http://127.0.0.1:8080/b", "http://127.0.0.1:8080/c",
                                            "http://127.0.0.1:8080/d"}));
}

// One dictionary sits in both stores. Removing with an equal copy must change neither, and
// removing with the object itself must empty only the store that the call names.
TEST_F(SessionCredentials, RemovingGoesByTheVeryDictionaryObjectAndTakesOneRecord) {
  auto accepted = credentials("ann", "p");
  store(serverRecord("http://127.0.0.1:8080/a", accepted));
  RQHTTPRequest::storeProxyAuthenticationCredentialsInSessionStore(proxyRecord("127.0.0.1", 3128, accepted));

  RQHTTPRequest::removeAuthenticationCredentialsFromSessionStore(credentials("ann", "p"));
  RQHTTPRequest::removeProxyAuthenticationCredentialsFromSessionStore(credentials("ann", "p"));
  EXPECT_EQ(count(RQHTTPRequest::sessionCredentialsStore()), 1u);
  EXPECT_EQ(count(RQHTTPRequest::sessionProxyCredentialsStore()), 1u);

  RQHTTPRequest::removeAuthenticationCredentialsFromSessionStore(accepted);
  EXPECT_EQ(count(RQHTTPRequest::sessionCredentialsStore()), 0u);
  EXPECT_EQ(count(RQHTTPRequest::sessionProxyCredentialsStore()), 1u);
  RQHTTPRequest::removeProxyAuthenticationCredentialsFromSessionStore(accepted);
  EXPECT_EQ(count(RQHTTPRequest::sessionProxyCredentialsStore()), 0u);
}

TEST_F(SessionCredentials, ProxyLookupMatchesHostAndPortOfTheRequestsProxy) {
  RQHTTPRequest::storeProxyAuthenticationCredentialsInSessionStore(
      proxyRecord("127.0.0.1", 3128, credentials("first", "p")));
  RQHTTPRequest::storeProxyAuthenticationCredentialsInSessionStore(
      proxyRecord("127.0.0.1", 8080, credentials("second", "p")));

  struct Case {
    const char* host;
    int port;
    const char* found;
  };
  const Case cases[] = {
      {"127.0.0.1", 3128, "first"},
      {"127.0.0.1", 8080, "second"},
      {"127.0.0.1", 9999, "(none)"},
      {"localhost", 3128, "(none)"},
      {"", 0, "(none)"},
  };
  for (const auto& c : cases) {
    auto r = request("http://127.0.0.1/");
    r->setProxyHost(c.host);
    r->setProxyPort(c.port);
    EXPECT_EQ(userOf(r->findSessionProxyAuthenticationCredentials()), c.found) << c.host << ":" << c.port;
  }
}

// Notes each storage policy it is asked to clear, so a test can check both the policy and the
// number of calls.
class ClearingCache : public AnsweringCacheBase {
 public:
  void clearCachedResponsesForStoragePolicy(int policy) override { cleared.push_back(policy); }
  std::vector<int> cleared;
};

TEST_F(SessionCredentials, ClearingTheSessionForgetsServersButNotProxiesAndEmptiesTheSessionCache) {
  store(serverRecord("http://127.0.0.1:8080/a", credentials("ann", "p")));
  RQHTTPRequest::storeProxyAuthenticationCredentialsInSessionStore(
      proxyRecord("127.0.0.1", 3128, credentials("proxy", "p")));
  ClearingCache cache;
  RQCacheDelegate* previous = RQHTTPRequest::defaultCache();
  // The cache is a local object registered by raw pointer, so the previous default must be put
  // back before this test returns. That happens ahead of the checks, right after the one call that
  // needs the cache.
  RQHTTPRequest::setDefaultCache(&cache);

  RQHTTPRequest::clearSession();
  RQHTTPRequest::setDefaultCache(previous);

  EXPECT_EQ(count(RQHTTPRequest::sessionCredentialsStore()), 0u);
  EXPECT_EQ(count(RQHTTPRequest::sessionProxyCredentialsStore()), 1u);
  // Comparing the whole vector demands exactly one clearing call, for the session policy and no
  // other.
  EXPECT_EQ(cache.cleared, std::vector<int>{RQCacheStorageSession});
}

// The default cache may be null, and clearing the session must then skip the cache step and still
// empty the server store.
TEST_F(SessionCredentials, ClearingTheSessionWithoutADefaultCacheStillForgetsServers) {
  store(serverRecord("http://127.0.0.1:8080/a", credentials("ann", "p")));
  RQCacheDelegate* previous = RQHTTPRequest::defaultCache();
  RQHTTPRequest::setDefaultCache(nullptr);
  RQHTTPRequest::clearSession();
  RQHTTPRequest::setDefaultCache(previous);
  EXPECT_EQ(count(RQHTTPRequest::sessionCredentialsStore()), 0u);
}

}  // namespace
