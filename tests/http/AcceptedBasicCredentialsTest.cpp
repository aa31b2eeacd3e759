// Basic credentials sent before any challenge and accepted by a loopback
// server are kept in the server session store, for the URL they went to.

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "http/RQHTTPRequest.h"
#include "platform/net/HTTPCredentialKeys.h"
#include "tests/http/RequestTestSupport.h"

namespace {

// Checks what a request leaves in the session credentials store after sending Basic credentials
// unasked. Each test builds a request for "/private", runs it synchronously against the fixture's
// server and then reads the store. That store is shared by all requests in the process, so it is
// emptied before and after each test, and the fixture touches it only under its lock. One test
// expects a single record that a later request can find, the other expects an empty store.
class AcceptedBasicCredentials : public ::testing::Test {
 protected:
  void SetUp() override {
    forgetAll();
    // "ann:secret" is let in; anything else is refused without a challenge
    // the client could answer.
    server.route("/private", [](const Request& request) {
      auto it = request.headers.find("authorization");
      if (it != request.headers.end() && it->second == "Basic YW5uOnNlY3JldA==") return Response::text("in");
      auto refused = Response::text("refused");
      refused.status = 403;
      refused.reason = "Forbidden";
      return refused;
    });
  }
  void TearDown() override { forgetAll(); }

  static void forgetAll() {
    std::lock_guard<std::recursive_mutex> lock(RQHTTPRequest::sessionCredentialsLock());
    RQHTTPRequest::sessionCredentialsStore()->removeAllObjects();
  }

  // Naming the scheme up front is what the second test leaves out to show that a user name and
  // password alone store nothing.
  std::shared_ptr<RQHTTPRequest> basicRequest(const std::string& password) {
    auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/private")));
    request->setUsername("ann");
    request->setPassword(password);
    request->setAuthenticationScheme("Basic");
    return request;
  }

  // Null for an empty store and also for more than one record, so a duplicate fails the test just
  // as a missing record does.
  static std::shared_ptr<NSDictionary> onlyRecord() {
    std::lock_guard<std::recursive_mutex> lock(RQHTTPRequest::sessionCredentialsLock());
    auto store = RQHTTPRequest::sessionCredentialsStore();
    return store->count() == 1 ? as<NSDictionary>(store->objectAtIndex(0)) : nullptr;
  }

  HTTPTestServer server;
};

TEST_F(AcceptedBasicCredentials, AnAcceptedBasicHeaderLeavesARecordWithoutAChallenge) {
  auto request = basicRequest("secret");
  request->startSynchronous();
  ASSERT_EQ(request->responseStatusCode(), 200);

  auto record = onlyRecord();
  ASSERT_TRUE(record);
  // Realm and authentication details come from a server's challenge, and none was sent here.
  EXPECT_FALSE(record->objectForKey("Authentication"));
  EXPECT_FALSE(record->objectForKey("AuthenticationRealm"));
  EXPECT_EQ(record->objectForKey("URL")->description(), server.url("/private"));
  EXPECT_EQ(record->objectForKey("AuthenticationScheme")->description(), "Basic");
  auto accepted = as<NSDictionary>(record->objectForKey("Credentials"));
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->objectForKey(kCFHTTPAuthenticationUsername)->description(), "ann");
  EXPECT_EQ(accepted->objectForKey(kCFHTTPAuthenticationPassword)->description(), "secret");

  // Another request to the server finds it.
  auto next = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/elsewhere")));
  // Compares pointers: the lookup must return the stored record itself, though the path differs
  // from the one that was accepted.
  EXPECT_EQ(next->findSessionAuthenticationCredentials(), record);
}

TEST_F(AcceptedBasicCredentials, NothingIsKeptWithoutSessionPersistenceOrForOtherSchemes) {
  auto withoutPersistence = basicRequest("secret");
  withoutPersistence->setUseSessionPersistence(false);
  withoutPersistence->startSynchronous();
  // Shows that the credentials were accepted, so the empty store below is due to the persistence
  // setting and not to a refusal.
  ASSERT_EQ(withoutPersistence->responseStatusCode(), 200);

  auto noScheme = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/private")));
  noScheme->setUsername("ann");
  noScheme->setPassword("secret");
  noScheme->startSynchronous();

  // Held until the test returns, so the count is read under the same lock that guards the store.
  std::lock_guard<std::recursive_mutex> lock(RQHTTPRequest::sessionCredentialsLock());
  EXPECT_EQ(RQHTTPRequest::sessionCredentialsStore()->count(), 0u);
}

}  // namespace
