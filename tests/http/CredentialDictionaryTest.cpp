// The dictionaries a request applies: both a name and a password, and the
// account domain a challenge may need, taken from the domain field or from a
// "DOMAIN\name" user name.

#include <gtest/gtest.h>

#include "http/RQCredentialDictionary.h"
#include "platform/net/HTTPCredentialKeys.h"

namespace {

std::string valueOf(const std::shared_ptr<NSDictionary>& credentials, const char* key) {
  auto value = credentials->objectForKey(key);
  return value ? value->description() : "<none>";
}

}  // namespace

TEST(CredentialDictionary, NeedsBothANameAndAPassword) {
  EXPECT_FALSE(makeCredentialDictionary("", "p", false, "", ""));
  EXPECT_FALSE(makeCredentialDictionary("u", "", true, "d", ""));
  auto credentials = makeCredentialDictionary("u", "p", false, "CORP", "");
  ASSERT_TRUE(credentials);
  EXPECT_EQ(valueOf(credentials, kCFHTTPAuthenticationUsername), "u");
  EXPECT_EQ(valueOf(credentials, kCFHTTPAuthenticationPassword), "p");
  EXPECT_EQ(valueOf(credentials, kCFHTTPAuthenticationAccountDomain), "<none>") << "no domain unless asked for";
}

TEST(CredentialDictionary, FindsTheAccountDomainWhenTheChallengeNeedsOne) {
  struct Case {
    const char* username;
    const char* domain;
    const char* unsplit;  // the server domain for a proxy, empty for a server
    const char* sentName;
    const char* sentDomain;
  } cases[] = {
      {"CORP\\alice", "", "", "alice", "CORP"},
      {"CORP\\alice", "OTHER", "", "CORP\\alice", "OTHER"},
      {"A\\B\\alice", "", "", "A\\B\\alice", ""},
      {"A\\B\\alice", "", "SERVERDOMAIN", "A\\B\\alice", "SERVERDOMAIN"},
      {"alice", "", "SERVERDOMAIN", "alice", "SERVERDOMAIN"},
      {"alice", "", "", "alice", ""},
  };
  for (const auto& c : cases) {
    auto credentials = makeCredentialDictionary(c.username, "p", true, c.domain, c.unsplit);
    ASSERT_TRUE(credentials) << c.username;
    EXPECT_EQ(valueOf(credentials, kCFHTTPAuthenticationUsername), c.sentName) << c.username;
    EXPECT_EQ(valueOf(credentials, kCFHTTPAuthenticationAccountDomain), c.sentDomain) << c.username;
  }
}
