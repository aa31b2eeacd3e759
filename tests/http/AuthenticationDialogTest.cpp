// The login dialog driven through the window: requests meeting a challenge
// on loopback servers bring it up, a person types into its fields and taps
// Login or Cancel, and one answer serves every waiting request that needs
// the same credentials.

#include <gtest/gtest.h>

#include "http/RQAuthenticationDialog.h"
#include "http/RQHTTPRequest.h"
#include "platform/foundation/UIDevice.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/support/servers/AuthenticationRoutes.h"
#include "tests/support/servers/ConnectTestProxy.h"
#include "tests/support/servers/NTLMRoutes.h"
#include "tests/support/ui/AccessibleElements.h"
#include "tests/support/ui/NavigationBarContents.h"
#include "tests/support/ui/ViewAnimations.h"

using AuthenticationRoutes::Account;
using AuthenticationRoutes::Scheme;

namespace {

// Drives real requests into authentication challenges and answers the resulting login dialog by
// tapping and typing in a window. start() sends a request and records its end, dialogFor() runs
// the main loop until that request's dialog is up, type() and tapButton() act as the user, and
// allReported() tells when the started requests are done. The current dialog and the credential
// stores are shared across the process, so TearDown clears them. Everything moves forward only
// while the main loop runs, which is why the tests wait with runMainLoopUntil.
class AuthenticationDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    basic.username = "aladdin";
    basic.password = "open sesame";
    // Copies the user name and password first, then changes scheme, realm and role; assigning
    // basic later would undo those changes.
    proxyDigest = basic;
    proxyDigest.scheme = Scheme::Digest;
    proxyDigest.proxy = true;
    proxyDigest.realm = "proxy realm";
  }

  // Lets a closing dialog go before the credentials are cleared. A leftover dialog would hold up
  // the next test's, and leftover credentials could answer its challenge with no dialog at all.
  void TearDown() override {
    finishAllAnimations();
    runMainLoopUntil([] { return !RQAuthenticationDialog::currentDialog(); }, 2);
    // Clearing the session leaves the proxies' records: they go too.
    RQHTTPRequest::clearSession();
    RQHTTPRequest::sessionProxyCredentialsStore()->removeAllObjects();
  }

  // Started at once, through the proxy on the port when one is given; its
  // end is written into `*reported`.
  std::shared_ptr<RQHTTPRequest> start(const std::string& url, std::uint16_t proxyPort = 0) {
    auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString(url));
    request->setShouldPresentAuthenticationDialog(true);
    // The loopback TLS server's certificate is made up when it starts.
    request->setValidatesSecureCertificate(false);
    if (proxyPort != 0) {
      request->setProxyHost("127.0.0.1");
      request->setProxyPort(proxyPort);
    }
    // Owned by both blocks and by ends, so the flag stays valid whichever of them goes first.
    // Completion and failure set it alike; tests look at error() to tell them apart.
    auto reported = std::make_shared<bool>(false);
    request->setCompletionBlock([reported] { *reported = true; });
    request->setFailedBlock([reported] { *reported = true; });
    ends.push_back(reported);
    request->startAsynchronous();
    return request;
  }

  // Covers every request started so far in the test, not only the latest.
  bool allReported() const {
    for (const auto& reported : ends) {
      if (!*reported) return false;
    }
    return true;
  }

  // The dialog on screen, once it has come up for `request`.
  std::shared_ptr<RQAuthenticationDialog> dialogFor(const std::shared_ptr<RQHTTPRequest>& request) {
    // The result of the wait is ignored, since the same condition is checked again at the end and
    // gives null if the dialog did not come up.
    runMainLoopUntil([&] {
      auto dialog = RQAuthenticationDialog::currentDialog();
      return dialog && dialog->request() == request;
    });
    // Taps go to positions on screen, so the views must have reached their final place before a
    // test uses the dialog.
    finishAllAnimations();
    auto dialog = RQAuthenticationDialog::currentDialog();
    if (dialog) dialog->view()->layoutIfNeeded();
    return dialog && dialog->request() == request ? dialog : nullptr;
  }

  static std::shared_ptr<UINavigationBar> barOf(const std::shared_ptr<RQAuthenticationDialog>& dialog) {
    // Relies on the bar being the first subview of the dialog's view; a view of another type there
    // gives null.
    return std::dynamic_pointer_cast<UINavigationBar>(dialog->view()->subviews().at(0));
  }

  // The tap gives the field the focus, and the text then goes to the window, as from a keyboard. A
  // failed ASSERT here returns from this helper only, and the calling test goes on.
  void type(const std::shared_ptr<UITextField>& field, const std::string& text) {
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->window()) << "the dialog is on screen";
    tapElement(*field->window(), *field);
    field->window()->insertText(text);
  }

  // Taps Cancel (left) or Login (right) in the dialog's bar.
  void tapButton(const std::shared_ptr<RQAuthenticationDialog>& dialog, bool login) {
    dialog->view()->layoutIfNeeded();
    // Read after the layout above, so the buttons have their current frames. Both sit in one bar,
    // so the window of the first serves for either.
    auto buttons = buttonViews(*barOf(dialog));
    ASSERT_EQ(buttons.size(), 2u);
    ASSERT_TRUE(buttons[0]->window());
    tapElement(*buttons[0]->window(), *buttons[login ? 1 : 0]);
    finishAllAnimations();
  }

  static std::string footer(const std::shared_ptr<RQAuthenticationDialog>& dialog) {
    auto table = dialog->tableView();
    // Asks for the last section's footer: index 0 in the one-section dialog, index 1 when NTLM
    // adds a domain section.
    return dialog->tableViewTitleForFooterInSection(table.get(), table->numberOfSections() - 1);
  }

  // Three servers on separate ports give separate origins. The one named proxy acts as a proxy in
  // one test and as an ordinary server in another.
  HTTPTestServer server;
  HTTPTestServer other;
  HTTPTestServer proxy;
  Account basic;
  Account proxyDigest;
  std::shared_ptr<UIWindow> window;
  // In the order of the start() calls, so ends[0] belongs to the first request.
  std::vector<std::shared_ptr<bool>> ends;
};

}  // namespace

TEST_F(AuthenticationDialog, OneLoginServesEveryWaitingRequestForTheSameCredentials) {
  AuthenticationRoutes::routeProtected(server, "/shared", basic);
  auto first = start(server.url("/shared"));
  auto dialog = dialogFor(first);
  ASSERT_TRUE(dialog);
  auto second = start(server.url("/shared"));
  // Makes sure the second request has reached the server. The extra time after it lets its refusal
  // arrive, so a second dialog would have had a chance to show.
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requests().size() == 2; }));
  runMainLoopFor(0.2);
  EXPECT_EQ(RQAuthenticationDialog::currentDialog(), dialog) << "the second request waits for the first dialog";

  auto item = barOf(dialog)->items().at(0);
  EXPECT_EQ(item->title(), "127.0.0.1");
  EXPECT_EQ(item->prompt(), "Login to this secure server.");
  EXPECT_EQ(dialog->tableView()->numberOfSections(), 1);
  ASSERT_TRUE(dialog->usernameField() && dialog->passwordField());
  EXPECT_EQ(dialog->usernameField()->placeholder(), "User");
  EXPECT_EQ(dialog->passwordField()->placeholder(), "Password");
  EXPECT_TRUE(dialog->passwordField()->isSecureTextEntry());
  EXPECT_TRUE(dialog->usernameField()->isFirstResponder()) << "the keyboard comes up in the user name row";
  EXPECT_EQ(dialog->tableViewTitleForHeaderInSection(dialog->tableView().get(), 0), "loopback");
  EXPECT_EQ(footer(dialog), "Password will be sent in the clear.");

  type(dialog->usernameField(), basic.username);
  type(dialog->passwordField(), basic.password);
  tapButton(dialog, true);
  ASSERT_TRUE(runMainLoopUntil([&] { return allReported(); }));
  for (const auto& request : {first, second}) {
    EXPECT_FALSE(request->error());
    EXPECT_EQ(request->responseStatusCode(), 200);
  }
  // A dialog for the second request could come up late, so the loop runs a little longer before
  // its absence is checked.
  runMainLoopFor(0.2);
  EXPECT_FALSE(RQAuthenticationDialog::currentDialog()) << "no second dialog for the served request";
}

TEST_F(AuthenticationDialog, CancelFailsTheRequestAndTheNextWaitingRequestGetsItsOwnDialog) {
  AuthenticationRoutes::routeProtected(server, "/first", basic);
  AuthenticationRoutes::routeProtected(proxy, "/through", proxyDigest);
  auto first = start(server.url("/first"));
  auto firstDialog = dialogFor(first);
  ASSERT_TRUE(firstDialog);
  // The URL names other, but the request goes to proxy, which answers "/through" itself; other
  // needs no route for it.
  auto proxied = start(other.url("/through"), proxy.port());
  ASSERT_TRUE(runMainLoopUntil([&] { return proxy.requests().size() == 1; }));
  runMainLoopFor(0.2);

  // Cancelling must fail only the request the dialog was for. The waiting one then gets a dialog
  // with the proxy's wording, and the footer changes because Digest does not send the password
  // itself.
  tapButton(firstDialog, false);
  ASSERT_TRUE(runMainLoopUntil([&] { return first->error() != nullptr; }));
  EXPECT_EQ(first->error()->code(), RQAuthenticationErrorType);
  EXPECT_FALSE(proxied->error()) << "a proxy request is not served by a server dialog";

  auto proxyDialog = dialogFor(proxied);
  ASSERT_TRUE(proxyDialog);
  auto item = barOf(proxyDialog)->items().at(0);
  EXPECT_EQ(item->title(), "127.0.0.1");
  EXPECT_EQ(item->prompt(), "Login to this secure proxy server.");
  EXPECT_EQ(footer(proxyDialog), "Password will be sent securely.");

  UIDevice::currentDevice()->setOrientation(UIDeviceOrientationLandscapeLeft);
  EXPECT_EQ(item->prompt(), "") << "no prompt in landscape";
  // The device is shared by all tests, so portrait is restored here, before the typing and for
  // whatever runs next.
  UIDevice::currentDevice()->setOrientation(UIDeviceOrientationPortrait);
  finishAllAnimations();
  EXPECT_EQ(item->prompt(), "Login to this secure proxy server.");

  type(proxyDialog->usernameField(), proxyDigest.username);
  type(proxyDialog->passwordField(), proxyDigest.password);
  tapButton(proxyDialog, true);
  ASSERT_TRUE(runMainLoopUntil([&] { return allReported(); }));
  EXPECT_FALSE(proxied->error());
  EXPECT_EQ(proxied->responseStatusCode(), 200);
  // The name typed into the dialog ends up on the request as its proxy user name.
  EXPECT_EQ(proxied->proxyUsername(), proxyDigest.username);
}

TEST_F(AuthenticationDialog, WrongCredentialsBringTheDialogBack) {
  AuthenticationRoutes::routeProtected(server, "/retry", basic);
  auto request = start(server.url("/retry"));
  auto dialog = dialogFor(request);
  ASSERT_TRUE(dialog);
  type(dialog->usernameField(), "aladdin");
  type(dialog->passwordField(), "wrong");
  tapButton(dialog, true);

  // Waits for a different dialog object, because dialogFor() alone could return the old one: it
  // belongs to the same request. Holding on to dialog also keeps its address from being reused by
  // the new one.
  ASSERT_TRUE(runMainLoopUntil([&] {
    auto again = RQAuthenticationDialog::currentDialog();
    return again && again != dialog;
  }));
  auto again = dialogFor(request);
  ASSERT_TRUE(again);
  // A refused login leaves the request running; it must not report an end until the second answer.
  EXPECT_FALSE(*ends[0]);
  type(again->usernameField(), basic.username);
  type(again->passwordField(), basic.password);
  tapButton(again, true);
  ASSERT_TRUE(runMainLoopUntil([&] { return allReported(); }));
  EXPECT_EQ(request->responseStatusCode(), 200);
}

TEST_F(AuthenticationDialog, NTLMAsksForTheDomainTooAndTheAnswerCompletesTheHandshake) {
  NTLMRoutes::Account account;
  NTLMRoutes::routeProtected(server, "/ntlm", account);
  // An https origin behind a proxy that asks for NTLM before it opens the
  // tunnel.
  HTTPTestServer secureOrigin(HTTPTestServer::Security::TLS);
  secureOrigin.route("/page", [](const Request&) { return Response::text("origin page"); });
  // Differs from account only in the proxy flag, so the loop below can type account's values in
  // both rounds.
  NTLMRoutes::Account proxyAccount;
  proxyAccount.proxy = true;
  ConnectTestProxy tunnel(secureOrigin.port(), NTLMRoutes::handshake(proxyAccount, [](const Request&) {
                            return Response();
                          }));

  for (bool proxied : {false, true}) {
    SCOPED_TRACE(proxied ? "proxy" : "server");
    auto request = proxied ? start(secureOrigin.url("/page"), tunnel.port()) : start(server.url("/ntlm"));
    auto dialog = dialogFor(request);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->tableView()->numberOfSections(), 2);
    ASSERT_TRUE(dialog->domainField());
    EXPECT_EQ(dialog->domainField()->placeholder(), "Domain");
    EXPECT_EQ(footer(dialog), "Password will be sent securely.");

    type(dialog->usernameField(), account.username);
    type(dialog->passwordField(), account.password);
    type(dialog->domainField(), account.domain);
    tapButton(dialog, true);
    ASSERT_TRUE(runMainLoopUntil([&] { return allReported(); }));
    EXPECT_FALSE(request->error());
    EXPECT_EQ(request->responseStatusCode(), 200);
    // The domain must land on the side that asked: the proxy's for the tunnel, the server's for
    // the direct request.
    EXPECT_EQ(proxied ? request->proxyDomain() : request->domain(), account.domain);
  }
  // The challenges were settled with the proxy before the tunnel opened, so the origin sees just
  // the final request, without the proxy's credentials.
  EXPECT_EQ(secureOrigin.requests().size(), 1u);
  EXPECT_FALSE(secureOrigin.requests().at(0).headers.count("proxy-authorization"));
}

TEST_F(AuthenticationDialog, ARequestCancelledWhileItWaitedGetsNoDialogOfItsOwn) {
  // Each request goes to a different origin, so no answer to one dialog can serve another request.
  AuthenticationRoutes::routeProtected(server, "/first", basic);
  AuthenticationRoutes::routeProtected(other, "/cancelled", basic);
  AuthenticationRoutes::routeProtected(proxy, "/third", basic);
  auto first = start(server.url("/first"));
  auto firstDialog = dialogFor(first);
  ASSERT_TRUE(firstDialog);
  auto cancelled = start(other.url("/cancelled"));
  auto third = start(proxy.url("/third"));
  // Both later requests have been sent, and the added time lets their challenges arrive, so they
  // are waiting behind the first dialog when one is cancelled.
  ASSERT_TRUE(runMainLoopUntil([&] { return other.requests().size() == 1 && proxy.requests().size() == 1; }));
  runMainLoopFor(0.2);
  cancelled->cancel();
  ASSERT_TRUE(runMainLoopUntil([&] { return cancelled->error() != nullptr; }));
  EXPECT_EQ(cancelled->error()->code(), RQRequestCancelledErrorType);

  // Cancel and not Login, so the queue moves on without any credentials being stored.
  tapButton(firstDialog, false);
  // The next dialog is the third request's: the cancelled one is passed over.
  ASSERT_TRUE(runMainLoopUntil([&] {
    auto next = RQAuthenticationDialog::currentDialog();
    return next && next != firstDialog;
  }));
  // Checked before dialogFor(), which would keep waiting past a dialog for the wrong request and
  // so hide it.
  EXPECT_EQ(RQAuthenticationDialog::currentDialog()->request(), third);
  auto thirdDialog = dialogFor(third);
  ASSERT_TRUE(thirdDialog);
  // Ends the last open request so that allReported() can become true for all three.
  tapButton(thirdDialog, false);
  ASSERT_TRUE(runMainLoopUntil([&] { return allReported(); }));
  runMainLoopFor(0.2);
  EXPECT_FALSE(RQAuthenticationDialog::currentDialog()) << "no dialog for the cancelled request";
}
