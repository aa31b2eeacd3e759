// Credentials kept in the secret store: one default per protection space,
// kept across processes, and a clean miss when no secret store is there.
// Runs on a private session bus and keyring.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "http/RQHTTPRequest.h"
#include "platform/net/HTTPCredentialKeys.h"
#include "platform/net/NSURLCredential.h"
#include "platform/net/NSURLCredentialStorage.h"
#include "tests/support/TemporaryHome.h"

namespace {

// What the store tool prints, run with the environment prefix given.
std::string runTool(const std::string& arguments, const std::string& environment = "") {
  std::string command = environment + " '" CREDENTIAL_STORE_TOOL "' " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "(not run)";
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  int status = ::pclose(pipe);
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return status == 0 ? output : "(failed: " + std::to_string(status) + ")";
}

std::shared_ptr<NSURLCredential> permanent(const std::string& user, const std::string& password) {
  return NSURLCredential::credentialWithUser(user, password, NSURLCredentialPersistencePermanent);
}

std::string text(const std::shared_ptr<NSURLCredential>& credential) {
  return credential ? credential->user() + ":" + credential->password() : "none";
}

std::shared_ptr<NSDictionary> credentials(const std::string& user, const std::string& password) {
  return NSDictionary::withStringKeys(
      {{kCFHTTPAuthenticationUsername, NSStr(user)}, {kCFHTTPAuthenticationPassword, NSStr(password)}});
}

TEST(PersistentCredentials, ACredentialSavedByOneProcessIsReadByAnother) {
  ASSERT_EQ(runTool("save server 127.0.0.1 8080 http 'Shared Realm' child 'pass word'"), "");
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForHost("127.0.0.1", 8080, "http", "Shared Realm")),
            "child:pass word");

  RQHTTPRequest::saveCredentialsForProxy(permanent("parent", "s3cret"), "127.0.0.1", 3128, "Proxy Realm");
  EXPECT_EQ(runTool("read proxy 127.0.0.1 3128 http 'Proxy Realm'"), "parent:s3cret");
}

TEST(PersistentCredentials, EachProtectionSpaceHasItsOwnDefaultCredential) {
  RQHTTPRequest::saveCredentials(permanent("first", "1"), "127.0.0.2", 8080, "http", "Realm");
  RQHTTPRequest::saveCredentials(permanent("second", "2"), "127.0.0.2", 8080, "http", "Realm");

  struct Case {
    const char* host;
    int port;
    const char* protocol;
    const char* realm;
    const char* found;
  };
  const Case cases[] = {
      {"127.0.0.2", 8080, "http", "Realm", "second:2"},  // saving again replaces the default
      {"127.0.0.2", 8080, "http", "Other", "none"},
      {"127.0.0.2", 8080, "http", "", "none"},
      {"127.0.0.2", 8081, "http", "Realm", "none"},
      {"127.0.0.2", 8080, "https", "Realm", "none"},
      {"localhost", 8080, "http", "Realm", "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForHost(c.host, c.port, c.protocol, c.realm)), c.found)
        << c.host << ":" << c.port << " " << c.protocol << " " << c.realm;
  }
  // A proxy on the same host and port is another space.
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForProxy("127.0.0.2", 8080, "http", "Realm")), "none");
}

TEST(PersistentCredentials, AProxyCredentialIsFoundWhateverProtocolIsAsked) {
  RQHTTPRequest::saveCredentialsForProxy(permanent("proxy", "p"), "127.0.0.3", 3128, "");
  for (const char* protocol : {"http", "https", "", "ftp"}) {
    EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForProxy("127.0.0.3", 3128, protocol, "")), "proxy:p") << protocol;
  }
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForHost("127.0.0.3", 3128, "http", "")), "none");
}

TEST(PersistentCredentials, ARequestSavesForItsURLWithPortZeroWhenTheURLHasNone) {
  auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.4/private/page"));
  request->setAuthenticationRealm("Members");
  request->saveCredentialsToKeychain(credentials("member", "m"));
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForHost("127.0.0.4", 0, "http", "Members")), "member:m");
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForHost("127.0.0.4", 80, "http", "Members")), "none");

  request->setProxyHost("127.0.0.4");
  request->setProxyPort(8888);
  request->setProxyAuthenticationRealm("Gate");
  request->saveProxyCredentialsToKeychain(credentials("gatekeeper", "g"));
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForProxy("127.0.0.4", 8888, "https", "Gate")), "gatekeeper:g");
}

TEST(PersistentCredentials, ADictionaryWithoutAUserNameSavesNothing) {
  auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.5:81/"));
  request->saveCredentialsToKeychain(NSDictionary::withStringKeys({{kCFHTTPAuthenticationPassword, NSStr("p")}}));
  request->saveCredentialsToKeychain(nullptr);
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForHost("127.0.0.5", 81, "http", "")), "none");
}

TEST(PersistentCredentials, RemovingTakesTheDefaultCredentialAwayAndIsHarmlessWithoutOne) {
  RQHTTPRequest::saveCredentials(permanent("gone", "g"), "127.0.0.6", 80, "http", "R");
  RQHTTPRequest::saveCredentialsForProxy(permanent("gone", "g"), "127.0.0.6", 80, "R");
  RQHTTPRequest::removeCredentialsForHost("127.0.0.6", 80, "http", "R");
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForHost("127.0.0.6", 80, "http", "R")), "none");
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForProxy("127.0.0.6", 80, "http", "R")), "gone:g");
  RQHTTPRequest::removeCredentialsForProxy("127.0.0.6", 80, "R");
  RQHTTPRequest::removeCredentialsForProxy("127.0.0.6", 80, "R");
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForProxy("127.0.0.6", 80, "http", "R")), "none");
}

TEST(PersistentCredentials, OnlyPermanentCredentialsAreWritten) {
  auto space = NSURLProtectionSpace("127.0.0.7", 80, "http", "", NSURLAuthenticationMethodDefault);
  auto storage = NSURLCredentialStorage::sharedCredentialStorage();
  EXPECT_FALSE(storage->setDefaultCredential(
      *NSURLCredential::credentialWithUser("u", "p", NSURLCredentialPersistenceForSession), space));
  EXPECT_EQ(text(storage->defaultCredentialForProtectionSpace(space)), "none");
  EXPECT_TRUE(storage->setDefaultCredential(*permanent("u", "p"), space));
  EXPECT_EQ(text(storage->defaultCredentialForProtectionSpace(space)), "u:p");
}

TEST(PersistentCredentials, WithoutASecretStoreReadsMissAndSavesFailCleanly) {
  TemporaryHome nowhere;
  std::string noBus = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + nowhere.path() + "/no-bus";
  EXPECT_EQ(runTool("save server 127.0.0.8 80 http '' lost cause", noBus), "");
  EXPECT_EQ(runTool("read server 127.0.0.8 80 http ''", noBus), "none");
  EXPECT_EQ(runTool("read proxy 127.0.0.8 80 http ''", noBus), "none");
  // Nothing reached the running store either.
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForHost("127.0.0.8", 80, "http", "")), "none");
}

}  // namespace
