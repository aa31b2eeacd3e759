// Credentials kept in the secret store: one default per protection space,
// kept across processes, a clean miss when no secret store is there, and
// only credentials a server has accepted. Runs on a private session bus and
// keyring.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "http/RQAuthenticationDialog.h"
#include "http/RQHTTPRequest.h"
#include "platform/net/HTTPCredentialKeys.h"
#include "platform/net/NSURLCredential.h"
#include "platform/net/NSURLCredentialStorage.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/servers/AuthenticationRoutes.h"
#include "tests/support/ui/AccessibleElements.h"
#include "tests/support/ui/NavigationBarContents.h"
#include "tests/support/ui/ViewAnimations.h"

namespace {

// What the store tool prints, run with the environment prefix given.
std::string runTool(const std::string& arguments, const std::string& environment = "") {
  // The arguments go through the shell, so a value with a space or an empty one needs its own
  // quotes. The environment text stands in front as an assignment, which changes the tool's
  // environment and not that of this process. Stderr is dropped, so the result holds what the tool
  // prints to stdout.
  std::string command = environment + " '" CREDENTIAL_STORE_TOOL "' " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  // Bracketed texts stand for a run that went wrong, so they cannot be taken for "", "none" or a
  // "user:password" pair in a comparison.
  if (!pipe) return "(not run)";
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  int status = ::pclose(pipe);
  if (!output.empty() && output.back() == '\n') output.pop_back();
  // The status is the raw wait status, not the exit code: on Linux an exit with 2 shows as
  // "(failed: 512)". A save that exits with 0 gives "", as it prints nothing.
  return status == 0 ? output : "(failed: " + std::to_string(status) + ")";
}

// Permanent persistence is needed for the store to take a credential; one for the session is
// refused, as OnlyPermanentCredentialsAreWritten shows.
std::shared_ptr<NSURLCredential> permanent(const std::string& user, const std::string& password) {
  return NSURLCredential::credentialWithUser(user, password, NSURLCredentialPersistencePermanent);
}

// Gives the same text as the tool's read commands, with "none" for null, so results from both
// processes compare against the same kind of string.
std::string text(const std::shared_ptr<NSURLCredential>& credential) {
  return credential ? credential->user() + ":" + credential->password() : "none";
}

// Builds the dictionary form that a request's own save methods take, where the static ones take a
// credential object.
std::shared_ptr<NSDictionary> credentials(const std::string& user, const std::string& password) {
  return NSDictionary::withStringKeys(
      {{kCFHTTPAuthenticationUsername, NSStr(user)}, {kCFHTTPAuthenticationPassword, NSStr(password)}});
}

TEST(PersistentCredentials, ACredentialSavedByOneProcessIsReadByAnother) {
  // The empty result means exit status 0 with nothing printed. It is asserted because the read
  // below means nothing if the save did not run.
  ASSERT_EQ(runTool("save server 127.0.0.1 8080 http 'Shared Realm' child 'pass word'"), "");
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForHost("127.0.0.1", 8080, "http", "Shared Realm")),
            "child:pass word");

  // The other direction: this process writes and the tool reads. Saving for a proxy takes no
  // protocol, though reading takes one.
  RQHTTPRequest::saveCredentialsForProxy(permanent("parent", "s3cret"), "127.0.0.1", 3128, "Proxy Realm");
  EXPECT_EQ(runTool("read proxy 127.0.0.1 3128 http 'Proxy Realm'"), "parent:s3cret");
}

// Saves twice into one space, then looks it up with one part of the key changed at a time. Just
// the unchanged key may find anything, and it must find the second credential.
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
  // After the first row, each row differs from the saved space in a single part: realm twice, then
  // port, protocol and host. A lookup that ignored one of them would return "second:2" there.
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

// The protocol given to a proxy lookup has no effect on what is found, not even an empty one. The
// last check makes sure that the same host and port, asked for as a server, still miss.
TEST(PersistentCredentials, AProxyCredentialIsFoundWhateverProtocolIsAsked) {
  RQHTTPRequest::saveCredentialsForProxy(permanent("proxy", "p"), "127.0.0.3", 3128, "");
  for (const char* protocol : {"http", "https", "", "ftp"}) {
    EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForProxy("127.0.0.3", 3128, protocol, "")), "proxy:p") << protocol;
  }
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForHost("127.0.0.3", 3128, "http", "")), "none");
}

// The port is kept as the URL states it. Without one the key holds 0, not the protocol's usual
// port, so a lookup with 80 misses what was saved with 0.
TEST(PersistentCredentials, ARequestSavesForItsURLWithPortZeroWhenTheURLHasNone) {
  auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.4/private/page"));
  request->setAuthenticationRealm("Members");
  request->saveCredentialsToKeychain(credentials("member", "m"));
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForHost("127.0.0.4", 0, "http", "Members")), "member:m");
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForHost("127.0.0.4", 80, "http", "Members")), "none");

  // The proxy save builds its key from the proxy host, port and realm set here, not from the URL.
  // The lookup asks with "https" although the URL is http, which works because the protocol does
  // not count for proxies.
  request->setProxyHost("127.0.0.4");
  request->setProxyPort(8888);
  request->setProxyAuthenticationRealm("Gate");
  request->saveProxyCredentialsToKeychain(credentials("gatekeeper", "g"));
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForProxy("127.0.0.4", 8888, "https", "Gate")), "gatekeeper:g");
}

TEST(PersistentCredentials, ADictionaryWithoutAUserNameSavesNothing) {
  auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.5:81/"));
  // A password alone and a null dictionary must both be accepted without a crash and leave the
  // space empty. The URL names port 81, so the lookup uses 81 and not 0.
  request->saveCredentialsToKeychain(NSDictionary::withStringKeys({{kCFHTTPAuthenticationPassword, NSStr("p")}}));
  request->saveCredentialsToKeychain(nullptr);
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForHost("127.0.0.5", 81, "http", "")), "none");
}

// The server and proxy entries share host, port and realm, so removing the first shows that it
// leaves the second alone.
TEST(PersistentCredentials, RemovingTakesTheDefaultCredentialAwayAndIsHarmlessWithoutOne) {
  RQHTTPRequest::saveCredentials(permanent("gone", "g"), "127.0.0.6", 80, "http", "R");
  RQHTTPRequest::saveCredentialsForProxy(permanent("gone", "g"), "127.0.0.6", 80, "R");
  RQHTTPRequest::removeCredentialsForHost("127.0.0.6", 80, "http", "R");
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForHost("127.0.0.6", 80, "http", "R")), "none");
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForProxy("127.0.0.6", 80, "http", "R")), "gone:g");
  RQHTTPRequest::removeCredentialsForProxy("127.0.0.6", 80, "R");
  // Repeated on purpose: by now the entry is gone, and removing it again must do nothing.
  RQHTTPRequest::removeCredentialsForProxy("127.0.0.6", 80, "R");
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForProxy("127.0.0.6", 80, "http", "R")), "none");
}

// Goes to the storage directly, because its result tells whether the credential was written. The
// refused one comes first, while the space is still empty, so a wrongly written credential would
// show in the read after it.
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
  // The bus address names a socket that does not exist, so the tool cannot connect. It is given to
  // the tool alone; this process keeps its working bus for the last check.
  std::string noBus = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + nowhere.path() + "/no-bus";
  // The quoted '' keeps the empty realm as an argument of its own. Without it the tool would count
  // seven arguments instead of eight and fail with its usage text. The tool does not report
  // whether the save took effect, so "" shows that it ended normally.
  EXPECT_EQ(runTool("save server 127.0.0.8 80 http '' lost cause", noBus), "");
  EXPECT_EQ(runTool("read server 127.0.0.8 80 http ''", noBus), "none");
  EXPECT_EQ(runTool("read proxy 127.0.0.8 80 http ''", noBus), "none");
  // Nothing reached the running store either.
  EXPECT_EQ(text(RQHTTPRequest::savedCredentialsForHost("127.0.0.8", 80, "http", "")), "none");
}

// Signing in against a loopback server with persistence on: the secret
// store takes credentials once the server has accepted them, and a refusal
// never replaces what it holds.
class SignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    account.username = "member";
    account.password = "right password";
    account.realm = "Members";
    AuthenticationRoutes::routeProtected(server, "/private", account);
  }
  // Clears both places that could sign in a later request, the session and the store. It removes
  // the server entry alone, so a test that stores a proxy credential must remove it itself. It may
  // run twice, since removing a missing entry is harmless.
  void TearDown() override {
    RQHTTPRequest::clearSession();
    RQHTTPRequest::removeCredentialsForHost("127.0.0.1", server.port(), "http", account.realm);
  }

  // Empty strings make a request with no credentials of its own, which must then take them from
  // the store or ask for them.
  std::shared_ptr<RQHTTPRequest> request(const std::string& username, const std::string& password) {
    auto made = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/private")));
    made->setUseKeychainPersistence(true);
    made->setUsername(username);
    made->setPassword(password);
    return made;
  }

  // Reads the store without going through a request, under the same key that TearDown removes.
  std::string stored() const {
    return text(RQHTTPRequest::savedCredentialsForHost("127.0.0.1", server.port(), "http", account.realm));
  }

  // Declared before the server, so that the server is destroyed first and the account outlives the
  // routes made from it.
  AuthenticationRoutes::Account account;
  HTTPTestServer server;
};

TEST_F(SignIn, AMistypedPasswordNeverReplacesTheStoredCredentials) {
  for (auto scheme : {AuthenticationRoutes::Scheme::Basic, AuthenticationRoutes::Scheme::Digest}) {
    SCOPED_TRACE(scheme == AuthenticationRoutes::Scheme::Basic ? "Basic" : "Digest");
    account.scheme = scheme;
    // Registers the route again because SetUp did so before the scheme was chosen.
    AuthenticationRoutes::routeProtected(server, "/private", account);

    auto mistyped = request("member", "wrong password");
    mistyped->startSynchronous();
    ASSERT_TRUE(mistyped->error());
    EXPECT_EQ(stored(), "none") << "refused credentials are not kept";

    auto right = request("member", "right password");
    right->startSynchronous();
    ASSERT_FALSE(right->error());
    EXPECT_EQ(stored(), "member:right password");

    auto again = request("member", "wrong password");
    again->startSynchronous();
    ASSERT_TRUE(again->error());
    // The code tells a refused sign-in from a failure such as a lost connection, which would leave
    // the store untouched as well and prove nothing.
    EXPECT_EQ(again->error()->code(), RQAuthenticationErrorType);
    EXPECT_EQ(stored(), "member:right password");

    // A later request without credentials of its own signs in with the
    // stored ones.
    RQHTTPRequest::clearSession();
    // With the session cleared and no name given, a 200 has to come from the stored pair.
    auto later = request("", "");
    later->startSynchronous();
    EXPECT_FALSE(later->error());
    EXPECT_EQ(later->responseStatusCode(), 200);
    // Called by hand so that the Digest round starts with an empty store; its first check expects
    // "none". The framework calls it once more after the test.
    TearDown();
  }
}

TEST_F(SignIn, AMistypedProxyPasswordNeverReplacesTheStoredOne) {
  // Changes a copy, so that account.realm, part of the key in TearDown, stays as it was.
  AuthenticationRoutes::Account proxyAccount = account;
  proxyAccount.proxy = true;
  proxyAccount.realm = "Gate";
  AuthenticationRoutes::routeProtected(server, "/through", proxyAccount);
  auto storedForProxy = [&] {
    return text(RQHTTPRequest::savedCredentialsForProxy("127.0.0.1", server.port(), "http", proxyAccount.realm));
  };
  // The order matters: the first round fills the store, and the second, refused, must leave it the
  // same. That is why both rounds expect the same stored text.
  for (const char* password : {"right password", "wrong password"}) {
    // Names under .invalid never resolve, so the request can be answered just through the proxy,
    // whose part the loopback server plays.
    auto proxied = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://origin.invalid/through"));
    proxied->setUseKeychainPersistence(true);
    // Keeps the password accepted in the first round from being carried to the second through the
    // session.
    proxied->setUseSessionPersistence(false);
    proxied->setProxyHost("127.0.0.1");
    proxied->setProxyPort(server.port());
    proxied->setProxyUsername("member");
    proxied->setProxyPassword(password);
    proxied->startSynchronous();
    // Compared as std::string, since comparing two char pointers would compare addresses.
    EXPECT_EQ(proxied->error() == nullptr, std::string(password) == "right password") << password;
    EXPECT_EQ(storedForProxy(), "member:right password") << password;
  }
  RQHTTPRequest::removeCredentialsForProxy("127.0.0.1", server.port(), proxyAccount.realm);
}

TEST_F(SignIn, AMistypedPasswordFromTheLoginDialogNeverReplacesTheStoredCredentials) {
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
  window->makeKeyAndVisible();
  auto asking = request("", "");
  asking->setShouldPresentAuthenticationDialog(true);
  bool ended = false;
  // Either ending sets the flag, so the wait near the end does not depend on how a cancelled
  // request reports itself.
  asking->setCompletionBlock([&] { ended = true; });
  asking->setFailedBlock([&] { ended = true; });
  asking->startAsynchronous();

  // Waits for the dialog that belongs to this request and lets its animations end, so that taps
  // meet views at rest. The result of the wait is not checked here; the caller asserts that there
  // is a dialog.
  auto dialogForRequest = [&] {
    runMainLoopUntil([&] {
      auto dialog = RQAuthenticationDialog::currentDialog();
      return dialog && dialog->request() == asking;
    });
    finishAllAnimations();
    return RQAuthenticationDialog::currentDialog();
  };
  auto dialog = dialogForRequest();
  ASSERT_TRUE(dialog);
  // Stored meanwhile, say by another run of the application.
  RQHTTPRequest::saveCredentials(permanent("member", "right password"), "127.0.0.1", server.port(), "http",
                                 account.realm);
  for (auto [field, typed] : {std::make_pair(dialog->usernameField(), "member"),
                              std::make_pair(dialog->passwordField(), "wrong password")}) {
    // The tap moves the focus to the field; the text is given to the window, which passes it to
    // whatever has the focus.
    tapElement(*window, *field);
    window->insertText(typed);
  }
  auto buttons = buttonViews(*std::dynamic_pointer_cast<UINavigationBar>(dialog->view()->subviews().at(0)));
  ASSERT_EQ(buttons.size(), 2u);
  // The second button sends the typed pair to the server.
  tapElement(*window, *buttons[1]);
  finishAllAnimations();

  // The server refuses; the dialog comes back, and the store is as it was.
  ASSERT_TRUE(runMainLoopUntil([&] {
    // The first dialog may still be current for a while, so a different one is needed as proof
    // that the refusal has arrived.
    auto again = RQAuthenticationDialog::currentDialog();
    return again && again != dialog;
  }));
  EXPECT_EQ(stored(), "member:right password");
  RQAuthenticationDialog::currentDialog()->cancelAuthenticationFromDialog(nullptr);
  // The blocks refer to the local flag, so the request has to end before this test returns.
  ASSERT_TRUE(runMainLoopUntil([&] { return ended; }));
  finishAllAnimations();
  runMainLoopUntil([] { return !RQAuthenticationDialog::currentDialog(); }, 2);
  EXPECT_EQ(stored(), "member:right password");
}

}  // namespace
