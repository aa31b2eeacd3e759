// The HTML network's adapter with a connector that writes down what it is
// told: the credentials it refuses, the passback addresses it recognises, and
// its own web view's render checks (delivered when painted, given up after
// the 101st blank check, stopped by a passback).
#include <gtest/gtest.h>

#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVServerHosts.h"
#include "ads/mediation/ORVMAdapterHTML.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// Long enough for a web engine starting up on a loaded machine; the blank
// page takes 101 checks of 0.2 s.
constexpr double kRenderTimeout = 90;
constexpr ORVMAdSize kBanner{{320, 50}, 0};

// Gives the adapter its credentials from data and appends each banner answer and each failure to a
// vector, so a test can count the answers as well as read them. The other callbacks do nothing,
// and the targeting questions get empty or zero answers.
class RecordingConnector : public ORVMAdNetworkConnectorProtocol {
 public:
  std::optional<std::string> publisherId() const override { return std::nullopt; }
  std::shared_ptr<NSDictionary> credentials() const override { return data; }
  bool testMode() const override { return false; }
  id networkExtras() const override { return nullptr; }
  std::shared_ptr<UIViewController> viewControllerForPresentingModalView() const override { return nullptr; }
  std::shared_ptr<NSNumber> childDirectedTreatment() const override { return nullptr; }
  long long userGender() const override { return 0; }
  std::shared_ptr<NSDate> userBirthday() const override { return nullptr; }
  bool userHasLocation() const override { return false; }
  double userLatitude() const override { return 0; }
  double userLongitude() const override { return 0; }
  double userLocationAccuracyInMeters() const override { return 0; }
  std::optional<std::string> userLocationDescription() const override { return std::nullopt; }
  std::shared_ptr<NSArray> userKeywords() const override { return nullptr; }

  void adapterDidReceiveAdView(ORVMAdNetworkAdapterProtocol*, const std::shared_ptr<UIView>& view) override {
    views.push_back(view);
  }
  void adapterDidFailAd(ORVMAdNetworkAdapterProtocol*, const std::shared_ptr<NSError>& error) override {
    failures.push_back(error);
  }
  void adapterDidReceiveInterstitial(ORVMAdNetworkAdapterProtocol*, const id&) override {}
  void adapterDidFailInterstitial(ORVMAdNetworkAdapterProtocol*, const std::shared_ptr<NSError>& error) override {
    interstitialFailures.push_back(error);
  }
  void adapterClickDidOccurInBanner(ORVMAdNetworkAdapterProtocol*, const std::shared_ptr<UIView>&) override {}
  void adapterWillPresentFullScreenModal(ORVMAdNetworkAdapterProtocol*) override {}
  void adapterWillDismissFullScreenModal(ORVMAdNetworkAdapterProtocol*) override {}
  void adapterDidDismissFullScreenModal(ORVMAdNetworkAdapterProtocol*) override {}
  void adapterWillPresentInterstitial(ORVMAdNetworkAdapterProtocol*) override {}
  void adapterWillDismissInterstitial(ORVMAdNetworkAdapterProtocol*) override {}
  void adapterDidDismissInterstitial(ORVMAdNetworkAdapterProtocol*) override {}
  void adapterWillLeaveApplication(ORVMAdNetworkAdapterProtocol*) override {}

  // Null until a test sets it, which is also how the case without credentials is made.
  std::shared_ptr<NSDictionary> data;
  std::vector<std::shared_ptr<UIView>> views;
  std::vector<std::shared_ptr<NSError>> failures;
  std::vector<std::shared_ptr<NSError>> interstitialFailures;
};

// Joins domain, code and message, as in "com.orvane.ads 1 Ad network returned no ad.", so that one
// comparison covers all three. A null error gives "none".
std::string describe(const std::shared_ptr<NSError>& error) {
  return error ? error->domain() + " " + std::to_string(error->code()) + " " + error->localizedDescription() : "none";
}

class HTMLAdapterTest : public testing::Test {
 protected:
  void SetUp() override { adapter->initWithORVMAdNetworkConnector(connector); }
  // Runs before the fixture's members are destroyed, so the adapter is told to stop while its
  // connector still exists.
  void TearDown() override { adapter->stopBeingDelegate(); }

  // Without a passback argument the key is left out altogether. That differs from an empty
  // address, which the adapter refuses. The credentials have to be in place before
  // getBannerWithSize; the tests then wait for the outcome in answered().
  void loadSnippet(const std::string& html, std::optional<std::string> passback = std::nullopt) {
    auto data = NSMutableDictionary::dictionary();
    data->setObjectForKey(NSStr(html), "adxtym_html");
    if (passback) data->setObjectForKey(NSStr(*passback), "adxtym_passback_url");
    connector->data = data;
    adapter->getBannerWithSize(kBanner);
  }
  // Runs the main loop until the first view or failure and does not say which of them came, so
  // callers check the vectors afterwards. A blank page needs about 101 x 0.2 = 20.2 s, which
  // leaves some 70 s of the limit for a slow start.
  bool answered() {
    return runMainLoopUntil([&] { return !connector->views.empty() || !connector->failures.empty(); },
                            kRenderTimeout);
  }

  // Both live as long as the test, because the adapter's render checks go on from the main loop
  // after the request has returned.
  std::shared_ptr<RecordingConnector> connector = std::make_shared<RecordingConnector>();
  std::shared_ptr<ORVMAdapterHTML> adapter = std::make_shared<ORVMAdapterHTML>();
};

// The passback cases carry a usable snippet, so the address alone causes the failure. An empty
// address has its own message, while one that does not parse and one that is not text share
// another. A missing, empty or non-text snippet gives the same message as having no credentials.
TEST_F(HTMLAdapterTest, CredentialsItCannotUseFailAtOnceBeforeAnyWebViewIsMade) {
  const struct {
    const char* name;
    std::shared_ptr<NSDictionary> data;
    const char* error;
  } cases[] = {
      {"empty passback address",
       NSDictionary::withStringKeys({{"adxtym_html", NSStr("<b>ad</b>")}, {"adxtym_passback_url", NSStr("")}}),
       "com.orvane.ads 2 Empty passback URL in TYM response."},
      {"passback address that does not parse",
       NSDictionary::withStringKeys({{"adxtym_html", NSStr("<b>ad</b>")}, {"adxtym_passback_url", NSStr("http://[")}}),
       "com.orvane.ads 2 Invalid passback URL in TYM response."},
      {"passback address that is not text",
       NSDictionary::withStringKeys(
           {{"adxtym_html", NSStr("<b>ad</b>")}, {"adxtym_passback_url", NSNumber::numberWithInt(7)}}),
       "com.orvane.ads 2 Invalid passback URL in TYM response."},
      {"no snippet", NSDictionary::withStringKeys({}), "com.orvane.ads 2 Missing HTML in TYM response."},
      {"empty snippet", NSDictionary::withStringKeys({{"adxtym_html", NSStr("")}}),
       "com.orvane.ads 2 Missing HTML in TYM response."},
      {"snippet that is not text", NSDictionary::withStringKeys({{"adxtym_html", NSDictionary::dictionary()}}),
       "com.orvane.ads 2 Missing HTML in TYM response."},
      {"no credentials at all", nullptr, "com.orvane.ads 2 Missing HTML in TYM response."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new connector and adapter for each case keep the failure count and the web view check free
    // of earlier cases.
    auto recorder = std::make_shared<RecordingConnector>();
    recorder->data = c.data;
    auto fresh = std::make_shared<ORVMAdapterHTML>();
    fresh->initWithORVMAdNetworkConnector(recorder);
    // The main loop is not run after this call, so the failure has to be reported before it
    // returns.
    fresh->getBannerWithSize(kBanner);
    ASSERT_EQ(recorder->failures.size(), 1u);
    EXPECT_EQ(describe(recorder->failures[0]), c.error);
    EXPECT_FALSE(fresh->webView());
    EXPECT_TRUE(recorder->views.empty());
  }
}

// Asking for an interstitial and presenting one each report a failure, hence two. Their code is 0,
// where the banner failures in these tests use 1 and 2.
TEST_F(HTMLAdapterTest, InterstitialsAreRefused) {
  adapter->getInterstitial();
  adapter->presentInterstitialFromRootViewController(nullptr);
  ASSERT_EQ(connector->interstitialFailures.size(), 2u);
  for (const auto& error : connector->interstitialFailures) {
    EXPECT_EQ(describe(error), "com.orvane.ads 0 Interstitials not supported.");
  }
}

// An address matches when host and path agree; http against https, a query and a trailing slash
// make no difference. A configured path "/pass/" and a requested "/pass?from=tag" both come down
// to "/pass" and match, while "/pass/more" does not. The passback scheme matches with or without a
// configured address.
TEST_F(HTMLAdapterTest, RecognisesPassbackAddresses) {
  const struct {
    const char* passback;  // "" for none
    const char* address;
    bool isPassback;
  } cases[] = {
      {"http://ads.example.test/pass/", "http://ads.example.test/pass?from=tag", true},
      {"http://ads.example.test/pass", "https://ads.example.test/pass/", true},
      {"http://ads.example.test/pass", "http://ads.example.test/pass", true},
      {"http://ads.example.test/pass", "http://other.example.test/pass", false},
      {"http://ads.example.test/pass", "http://ads.example.test/pass/more", false},
      {"http://ads.example.test/pass", "passback://anything", true},
      {"", "passback:", true},
      {"", "http://ads.example.test/pass", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.passback) + " / " + c.address);
    // The adapter is shared by all cases, so the address is set each time, and set to null to
    // clear the one before.
    adapter->setPassbackUrl(*c.passback ? NSURL::URLWithString(c.passback) : nullptr);
    auto url = NSURL::URLWithString(c.address);
    // Makes sure that even the bare "passback:" parses, so that a false result below comes from
    // the comparison and not from a null address.
    ASSERT_TRUE(url);
    EXPECT_EQ(adapter->isPassbackRequest(NSURLRequest::requestWithURL(url)), c.isPassback);
  }
  // A lone slash comes down to the same empty path as no path, and an empty path has to pass
  // through without a last character to look at.
  EXPECT_EQ(ORVMAdapterHTML::stripTrailingSlashFromPath(""), "");
  EXPECT_EQ(ORVMAdapterHTML::stripTrailingSlashFromPath("/"), "");
}

// The background colour is what makes this snippet count as painted: the blank test below uses the
// same box without it and never gets a view.
TEST_F(HTMLAdapterTest, APaintedSnippetIsDeliveredInItsOwnWebView) {
  loadSnippet("<div style='width:320px;height:50px;background:#6a1b9a'></div>");
  ASSERT_TRUE(answered());
  ASSERT_EQ(connector->views.size(), 1u) << describe(connector->failures.empty() ? nullptr : connector->failures[0]);
  EXPECT_EQ(connector->views[0], adapter->webView());
  EXPECT_EQ(adapter->webView()->frame().size, CGSizeMake(320, 50));
  EXPECT_EQ(adapter->webView()->stringByEvaluatingJavaScriptFromString("location.host"),
            ORVServerHosts::adExchangeHost())
      << "the snippet's base address is on the ad exchange host";
  // How many checks it takes depends on how soon the engine paints, so only a minimum is asked
  // for, and the number is kept to compare with later.
  const auto checks = adapter->checkRenderingCount();
  EXPECT_GE(checks, 1u);
  // The condition is never true, so this just runs the main loop for one second. At one check
  // every 0.2 s, a timer still running would add about five to the count.
  runMainLoopUntil([] { return false; }, 1);
  EXPECT_EQ(adapter->checkRenderingCount(), checks) << "no checks after delivery";
  EXPECT_EQ(connector->views.size(), 1u);
}

// Waits for the adapter's full run of checks, so it takes at least some 20 s. The box has a size
// but no colour, which shows that layout alone does not count as rendered.
TEST_F(HTMLAdapterTest, ABlankSnippetGivesUpAfterItsHundredAndFirstCheck) {
  loadSnippet("<div style='width:320px;height:50px'></div>");
  ASSERT_TRUE(answered());
  EXPECT_TRUE(connector->views.empty());
  ASSERT_EQ(connector->failures.size(), 1u);
  // The same code and message as after a passback: the connector cannot tell the two apart.
  EXPECT_EQ(describe(connector->failures[0]), "com.orvane.ads 1 Ad network returned no ad.");
  EXPECT_EQ(adapter->checkRenderingCount(), 101u);
  runMainLoopUntil([] { return false; }, 1);
  EXPECT_EQ(adapter->checkRenderingCount(), 101u) << "the checks stopped";
}

// The script navigates while the snippet loads. The configured address ends in a slash and the
// target carries a query, so the match works only if both are ignored.
TEST_F(HTMLAdapterTest, APassbackNavigationIsRefusedAndEndsTheChecks) {
  loadSnippet("<script>location.href = 'http://ads.example.test/pass?x=1';</script>",
              std::string("http://ads.example.test/pass/"));
  ASSERT_TRUE(answered());
  ASSERT_EQ(connector->failures.size(), 1u);
  EXPECT_EQ(describe(connector->failures[0]), "com.orvane.ads 1 Ad network returned no ad.");
  // The navigation may come before or after the first check, so no number is expected here, only
  // that it stays the same.
  const auto checks = adapter->checkRenderingCount();
  runMainLoopUntil([] { return false; }, 1);
  EXPECT_EQ(adapter->checkRenderingCount(), checks) << "no checks after the passback";
  // Checked after the extra second, so a view delivered late, on top of the failure, would be
  // noticed too.
  EXPECT_TRUE(connector->views.empty());
}

}  // namespace
