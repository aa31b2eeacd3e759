// The publisher toolbar with its script served by the loopback ad server
// over https: what the script is told, the sign-in page, the stored sign-in
// and the web-bridge messages the two web views refuse to load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/foundation/ORVServerHosts.h"
#include "ads/screens/ORVPublisherToolbarController.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/servers/WebTestServer.h"
#include "tests/support/ui/AccessibleElements.h"
#include "tests/support/ui/ViewAnimations.h"
#include "tools/adserver/AdServer.h"

namespace {

// Longest time a wait may take before its check fails. It covers an https fetch of the script plus
// its first run.
constexpr double kToolbarDeadlineSeconds = 60;

// One server for the whole process, started by the first test that needs it. Its request log
// therefore carries over from test to test, so a test must compare counts with an earlier reading
// and never with a fixed number.
AdServer& scriptServer() {
  static AdServer server;
  return server;
}

class PublisherToolbar : public testing::Test {
 protected:
  // The hosts and the certificate must be set before a toolbar is made, because its script is
  // fetched from them. The credentials key is removed so that a sign-in stored by an earlier test
  // cannot turn up in this one's settings.
  void SetUp() override {
    ORVServerHosts::setAdScriptHost(server.host());
    ORVServerHosts::setTrustedCertificatePEM(server.certificatePEM());
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(kORVPublisherToolbarCredentialsKey);
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  // Running animations are completed first, while the hosts and defaults they were started under
  // still apply. The reset matters because both are shared by the whole process, and one test here
  // points the script host at a dead port.
  void TearDown() override {
    finishAllAnimations();
    NSUserDefaults::resetStandardUserDefaults();
    ORVServerHosts::resetToEnvironment();
  }

  // Presents a toolbar and waits until its script has shown itself.
  std::shared_ptr<ORVPublisherToolbarController> launch(const std::optional<std::string>& adContent = "<b>ad</b>",
                                                        const std::optional<std::string>& adUnitID = "unit-1") {
    auto toolbar = ORVPublisherToolbarController::initWithAdContentAdUnitID(adContent, adUnitID);
    toolbar->presentFromViewController(root);
    finishAllAnimations();
    // A fatal assertion cannot be used in a function that returns a value, so after a timeout the
    // toolbar is still returned and the caller's own checks fail as well.
    EXPECT_TRUE(runMainLoopUntil([&] { return !toolbar->jsWebView()->isHidden(); }, kToolbarDeadlineSeconds))
        << "the script shows itself once told about the ad";
    return toolbar;
  }
  // The result comes back as text. Callers wrap other values in String() or JSON.stringify, so
  // that undefined and false can be compared too.
  static std::string evaluate(const std::shared_ptr<ORVPublisherToolbarController>& toolbar, const std::string& script) {
    return toolbar->jsWebView()->stringByEvaluatingJavaScriptFromString(script);
  }
  // The script sends one of the toolbar's messages and the client has it.
  static void scriptSends(const std::shared_ptr<ORVPublisherToolbarController>& toolbar, const std::string& message) {
    // The message is pasted between single quotes, so it must not contain one itself.
    evaluate(toolbar, "toolbarSend('" + message + "')");
    // The effect differs from message to message, so there is no common condition to wait for. The
    // loop simply runs for a moment.
    runMainLoopFor(0.2);
  }
  // Null both when the key is missing and when it holds something other than a dictionary, since
  // the cast then fails.
  static std::shared_ptr<NSDictionary> storedCredentials() {
    return std::dynamic_pointer_cast<NSDictionary>(
        NSUserDefaults::standardUserDefaults()->objectForKey(kORVPublisherToolbarCredentialsKey));
  }

  // Declared first, so it is set up before the window and the root controller and outlives them.
  TemporaryHome home;
  AdServer& server = scriptServer();
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
};

// A missing value must leave its key out altogether instead of arriving as null or empty text.
// Without an ad unit, for example, the script sees adContent as its only setting.
TEST_F(PublisherToolbar, TheScriptFromTheScriptHostIsToldOnlyWhatIsThere) {
  struct Case {
    const char* name;
    std::optional<std::string> adContent, adUnitID;
    const char* settings;
  } cases[] = {
      {"both", "<b>ad</b>", "unit-1", R"({"adContent":"<b>ad</b>","adUnitID":"unit-1"})"},
      {"no ad unit", "<b>ad</b>", std::nullopt, R"({"adContent":"<b>ad</b>"})"},
      {"no ad content", std::nullopt, "unit-1", R"({"adUnitID":"unit-1"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read before launching, since the shared server still remembers earlier fetches. Each launch
    // has to add exactly one.
    const auto fetches = server.requestsTo(AdServer::kPublisherToolbarScriptPath).size();
    auto toolbar = launch(c.adContent, c.adUnitID);
    EXPECT_EQ(server.requestsTo(AdServer::kPublisherToolbarScriptPath).size(), fetches + 1);
    EXPECT_EQ(root->presentedViewController(), toolbar);
    EXPECT_FALSE(toolbar->spinnyWheel()->isAnimating());
    // Sorted keys, so the comparison does not depend on the order sent.
    EXPECT_EQ(evaluate(toolbar, "JSON.stringify(window.toolbarSettings, Object.keys(window.toolbarSettings).sort())"),
              c.settings);
    // The root shows one screen at a time, so the next case can only present once this one has
    // left.
    toolbar->relinquishScreen();
    finishAllAnimations();
  }
}

// Follows one sign-in through three toolbars: the first stores it, the second is given it and
// clears it, the third starts without it. The message's query becomes the dictionary, so a=1&b=two
// gives two entries with text values.
TEST_F(PublisherToolbar, StoredSignInComesBackOnTheNextLaunchUntilCleared) {
  auto first = launch();
  scriptSends(first, "storeCredentials?a=1&b=two");
  auto stored = storedCredentials();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->count(), 2u);
  EXPECT_EQ(stored->objectForKey("a")->description(), "1");
  EXPECT_EQ(stored->objectForKey("b")->description(), "two");
  first->relinquishScreen();
  finishAllAnimations();

  auto second = launch();
  // The key list fixes the order of the output, but it would also hide a third key. The count
  // checked after storing rules that out.
  EXPECT_EQ(evaluate(second, "JSON.stringify(window.toolbarSettings.credentials, ['a', 'b'])"),
            R"({"a":"1","b":"two"})");
  scriptSends(second, "clearCredentials");
  EXPECT_FALSE(storedCredentials());
  EXPECT_FALSE(ORVPublisherToolbarCredentials::hasToolbarCredentials());
  second->relinquishScreen();
  finishAllAnimations();

  auto third = launch();
  // The in operator looks for the key itself, so a credentials key set to undefined would still
  // fail here.
  EXPECT_EQ(evaluate(third, "String('credentials' in window.toolbarSettings)"), "false");
}

// The two answers differ on purpose: hasToolbarCredentials only asks whether a dictionary is
// stored, while the settings leave an empty one out.
TEST_F(PublisherToolbar, EmptyStoredSignInIsNotSentButStillCounts) {
  NSUserDefaults::standardUserDefaults()->setObjectForKey(NSDictionary::dictionary(),
                                                          kORVPublisherToolbarCredentialsKey);
  EXPECT_TRUE(ORVPublisherToolbarCredentials::hasToolbarCredentials());
  auto toolbar = launch();
  EXPECT_EQ(evaluate(toolbar, "String('credentials' in window.toolbarSettings)"), "false");
}

// The title is compared with its capital S: "success code=abc" leaves the page where it is, while
// "Success code=abc&state=1" hides it and hands the title to the script.
TEST_F(PublisherToolbar, OnlyASignInPageTitledSuccessGoesBackToTheScript) {
  WebTestServer signIn;
  signIn.serve("/done", "text/html", "<html><head><title>Success code=abc&state=1</title></head></html>");
  signIn.serve("/lower", "text/html", "<html><head><title>success code=abc</title></head></html>");
  struct Case {
    const char* path;
    bool decoded;
  } cases[] = {{"/lower", false}, {"/done", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto toolbar = launch();
    std::string address = signIn.url(c.path);
    scriptSends(toolbar, "loadAuthenticationUri?authenticationUri=" + address);
    ASSERT_TRUE(toolbar->oauthWebView());
    EXPECT_TRUE(toolbar->jsWebView()->isHidden());
    // A view that has not begun loading is not loading either, so the request has to be there as
    // well before the page counts as finished.
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return !toolbar->oauthWebView()->isLoading() && toolbar->oauthWebView()->request(); }, kToolbarDeadlineSeconds));
    // The page that is not accepted causes no change to wait for, so both cases get the same short
    // time for the title to be handled.
    runMainLoopFor(0.2);
    if (c.decoded) {
      EXPECT_TRUE(toolbar->oauthWebView()->isHidden());
      EXPECT_TRUE(toolbar->spinnyWheel()->isAnimating());
      // The title arrives whole, with its & and = untouched, next to the ad content the toolbar
      // was made with.
      EXPECT_EQ(evaluate(toolbar, "window.toolbarImpression.authenticationPageTitle"), "Success code=abc&state=1");
      EXPECT_EQ(evaluate(toolbar, "window.toolbarImpression.adContent"), "<b>ad</b>");
    } else {
      // The sign-in page stays in view and the script hears nothing, so toolbarImpression was
      // never set.
      EXPECT_FALSE(toolbar->oauthWebView()->isHidden());
      EXPECT_EQ(evaluate(toolbar, "String(window.toolbarImpression)"), "undefined");
    }
    toolbar->relinquishScreen();
    finishAllAnimations();
  }
}

// With wrapping, the argument becomes a quoted string, and the apostrophe in it's must survive
// that. Without it the text goes into the call as script source, so 'plain' has to bring its own
// quotes, and no argument at all reaches the function as undefined.
TEST_F(PublisherToolbar, ScriptCallsQuoteWrappedArgumentsAndLeaveOthersAlone) {
  auto toolbar = launch();
  struct Case {
    std::optional<std::string> argument;
    bool wrapped;
    const char* heard;
  } cases[] = {
      {"it's", true, "echo it's"},
      {"'plain'", false, "echo plain"},
      {std::nullopt, false, "echo undefined"},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so the joined text holds this call alone.
    evaluate(toolbar, "window.toolbarHeard = []");
    toolbar->callJavaScriptMethodWithArgumentWrappedAsString("toolbarEcho", c.argument, c.wrapped);
    EXPECT_EQ(evaluate(toolbar, "window.toolbarHeard.join('|')"), c.heard);
  }
}

TEST_F(PublisherToolbar, WebBridgeMessagesNeverLoadInEitherWebView) {
  auto toolbar = launch();
  // The sign-in web view does not exist until this message asks for it. A blank page is enough and
  // needs no server; its colon is percent-encoded inside the query.
  scriptSends(toolbar, "loadAuthenticationUri?authenticationUri=about%3Ablank");
  ASSERT_TRUE(toolbar->oauthWebView());
  struct Case {
    const char* url;
    bool loads;
  } cases[] = {{"omsg://h/log?text=hi", false},
               {"OMSG://h/somethingElse", false},
               {"https://127.0.0.1/sign-in", true},
               {"about:blank", true}};
  for (const auto& webView : {toolbar->jsWebView(), toolbar->oauthWebView()}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.url);
      // The delegate is asked directly, without navigating. The scheme decides whatever its case,
      // so OMSG is refused like omsg, even when the message is unknown.
      EXPECT_EQ(toolbar->webViewShouldStartLoadWithRequest(
                    webView, NSURLRequest::requestWithURL(NSURL::URLWithString(c.url)), UIWebViewNavigationTypeOther),
                c.loads);
    }
  }
  EXPECT_EQ(root->presentedViewController(), toolbar) << "an unknown message changes nothing";
}

TEST_F(PublisherToolbar, DoneOrAScriptThatCannotBeFetchedClosesTheScreen) {
  auto toolbar = launch();
  auto done = accessibleElement(toolbar->view(), "Done");
  ASSERT_TRUE(done);
  tapElement(*window, *done);
  finishAllAnimations();
  EXPECT_FALSE(root->presentedViewController());

  // Nothing listens on the loopback's port 1: the connection is refused.
  ORVServerHosts::setAdScriptHost("127.0.0.1:1");
  // Not made with launch(), which waits for a script to show itself and would run into its
  // deadline here.
  auto failing = ORVPublisherToolbarController::initWithAdContentAdUnitID("<b>ad</b>", "unit-1");
  failing->presentFromViewController(root);
  finishAllAnimations();
  EXPECT_TRUE(runMainLoopUntil(
      [&] {
        // The failure arrives at some later turn of the loop and starts a dismissal then, so
        // animations are finished on every poll and not just once beforehand.
        finishAllAnimations();
        return root->presentedViewController() == nullptr;
      },
      kToolbarDeadlineSeconds));
}

}  // namespace
