// An ad's in-app purchase from end to end, through the default purchase
// flow: the banner's creative asks for the purchase, the store service
// validates the product and settles the payment, the application delivers
// and finishes it, and the ad server receives the report with its macros
// filled in. Cancelled payments, unknown products and a refusing
// application report their own statuses; the last two tell the user too.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVDevice.h"
#include "ads/slot/ORVBannerView.h"
#include "ads/slot/ORVBannerViewDelegate.h"
#include "ads/slot/ORVPaymentTransactionObserver.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSBundle.h"
#include "platform/ui/UIAlertView.h"
#include "tests/ads/slot/ViewabilityScene.h"
#include "tests/support/net/StoreServiceConfiguration.h"
#include "tools/adserver/AdServerInAppPurchase.h"
#include "tools/adserver/StoreServer.h"

namespace {

// Plays whole purchases against two loopback servers, one for ads and one for the store, with the
// application's part taken by a small delegate. buy() sets the ad response, loads a banner and
// runs the creative's buy() script. The default purchase flow then talks to the store and the
// delegate, and report() reads back the query that the ad server was pinged with. SetUp must
// switch the flow on before a purchase starts, and TearDown switches it off again. Each test
// compares three views of one purchase: the reported status, the store's records and what the user
// or application saw.
constexpr double kRoadDeadline = 60;

// The application's side of the flow: it delivers what was paid for at
// once, unless it refuses the product from the start.
class RoadShop : public ORVDefaultInAppPurchaseDelegate {
 public:
  // Notes the product and the number of open transactions before finishing, because finishing
  // takes the transaction off the queue and the count could no longer show that it had waited.
  void userDidPayForPurchase(const std::shared_ptr<ORVDefaultInAppPurchase>& purchase) override {
    paid.push_back({purchase->productID(), purchase->quantity()});
    openTransactionsWhenPaid = SKPaymentQueue::defaultQueue()->transactions().size();
    purchase->finishTransaction();
  }
  // Answering false stops the purchase before the store is asked. An empty optional gives no
  // verdict, and the flow goes on by itself. With refusedProduct left empty, the products these
  // tests buy all get that second answer.
  std::optional<bool> shouldStartPurchaseForProductIDQuantity(const std::string& productID, long quantity) override {
    if (productID == refusedProduct) return false;
    return std::nullopt;
  }
  std::vector<std::pair<std::string, long>> paid;
  std::size_t openTransactionsWhenPaid = 0;
  std::string refusedProduct;
};

class BannerWatch : public ORVBannerViewDelegate {
 public:
  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>&) override { received = true; }
  bool received = false;
};

// Splits the text after "?" at each "&" and then at the first "=", without percent-decoding; a
// repeated key keeps its last value. For "/r?a=1&b=" the size is 9: the first pair is characters 3
// to 5, the second starts at 7 and ends at 9, and the next start, 10, ends the loop. The result is
// a="1" and b="", so a macro expanded to nothing still leaves its key.
std::map<std::string, std::string> queryOf(const std::string& target) {
  std::map<std::string, std::string> query;
  const auto mark = target.find('?');
  if (mark == std::string::npos) return query;
  std::size_t at = mark + 1;
  while (at <= target.size()) {
    std::size_t end = target.find('&', at);
    if (end == std::string::npos) end = target.size();
    const std::string pair = target.substr(at, end - at);
    const auto equals = pair.find('=');
    // Without "=", substr(0, npos) takes the whole pair as the key, and its value is empty.
    query[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
    at = end + 1;
  }
  return query;
}

// Looks only at the window's direct subviews and answers the first alert, or null when none is up.
// Tests use the null to prove that the user was not disturbed.
std::shared_ptr<UIAlertView> shownAlert(const UIWindow& window) {
  for (const auto& view : window.subviews()) {
    if (auto alert = std::dynamic_pointer_cast<UIAlertView>(view)) return alert;
  }
  return nullptr;
}

class InAppPurchaseRoad : public ::testing::Test {
 protected:
  // Gives the store three products. "road.unknown" is left out on purpose, so that the store has
  // nothing to validate it against.
  void SetUp() override {
    store.addProduct({"road.plus", "Plus", "0.99"});
    store.addProduct({"road.cancelled", "Plus, cancelled", "0.99"});
    store.addProduct({"road.refused", "Plus, refused", "0.99"});
    store.setOutcome("road.cancelled", StoreServer::Outcome::Cancelled);
    ORVDefaultInAppPurchase::enableDefaultPurchaseFlowWithDelegate(shop);
  }
  // The flow is switched on through a static call, not through the fixture, so it has to be
  // switched off here or it would outlast the test. The banner may still be null if a test stopped
  // before buy().
  void TearDown() override {
    ORVDefaultInAppPurchase::disableDefaultPurchaseFlow();
    if (auto alert = shownAlert(*scene.window)) alert->dismissWithClickedButtonIndex(0, false);
    if (banner) banner->removeFromSuperview();
  }

  // Shows a banner whose creative offers the product, and has the user
  // take the offer.
  void buy(const std::string& productID, const std::string& quantity) {
    // The answer has to be in place before loadRequest, which makes the banner ask for it.
    server().setAdResponse(inAppPurchaseAd(productID, quantity, {inAppPurchaseReportTemplate()}));
    banner = ORVBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, 0));
    banner->setRootViewController(scene.rootController);
    banner->setAdUnitID(std::string("ov-app-pub-1/2"));
    banner->setDelegate(watch);
    scene.rootView()->addSubview(banner);
    banner->loadRequest(ORVRequest::request());
    // A failed ASSERT here leaves only buy(), not the test that called it; the test goes on to
    // report(), which then waits out its own deadline.
    ASSERT_TRUE(runMainLoopUntil([&] { return watch->received; }, kRoadDeadline))
        << testing::PrintToString(log.lines());
    // Receiving the ad does not prove that its page has finished loading, and the script below can
    // call buy() only once the page has defined it.
    ASSERT_TRUE(runMainLoopUntil([&] { return !banner->webView()->isLoading(); }, kRoadDeadline));
    banner->webView()->stringByEvaluatingJavaScriptFromString("buy();");
  }

  // The query of the one report the ad server received.
  std::map<std::string, std::string> report() {
    // ASSERT cannot be used in a function that returns a value, so failures are noted with EXPECT
    // and an empty map is answered when nothing arrived.
    EXPECT_TRUE(
        runMainLoopUntil([&] { return !server().requestsTo(kInAppPurchaseReportPath).empty(); }, kRoadDeadline));
    const auto reports = server().requestsTo(kInAppPurchaseReportPath);
    EXPECT_EQ(reports.size(), 1u);
    return reports.empty() ? std::map<std::string, std::string>{} : queryOf(reports.front().target);
  }

  void expectUnavailableProductAlert() {
    auto alert = shownAlert(*scene.window);
    ASSERT_TRUE(alert) << "the user is told";
    EXPECT_EQ(alert->title(), "Whoops!");
    EXPECT_EQ(alert->message(), "Sorry, the product is currently unavailable.");
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"OK"});
    // No delegate means that the button only closes the alert; nothing listens for the choice.
    EXPECT_FALSE(alert->delegate());
  }

  AdServer& server() { return scene.ads.server; }

  // Members are built in this order and destroyed in reverse, so the log already captures while
  // the scene and store are set up.
  LogCapture log;
  ViewabilityScene scene;
  StoreServer store;
  // Must stay below store, whose address it takes when it is built.
  StoreServiceConfiguration storeConfiguration{store.baseURL()};
  std::shared_ptr<RoadShop> shop = std::make_shared<RoadShop>();
  std::shared_ptr<BannerWatch> watch = std::make_shared<BannerWatch>();
  std::shared_ptr<ORVBannerView> banner;
};

TEST_F(InAppPurchaseRoad, APaidPurchaseIsDeliveredFinishedAndReportedWithEveryMacro) {
  buy("road.plus", "2");
  auto query = report();
  ASSERT_FALSE(query.empty());
  EXPECT_EQ(query["sku"], "road.plus");
  EXPECT_EQ(query["quantity"], "2");
  EXPECT_EQ(query["status"], "1");
  EXPECT_EQ(query["sessionid"], ORVApplication::sharedApplication()->currentSession()->sessionIDAsString());
  EXPECT_EQ(query["appid"], NSBundle::mainBundle()->bundleIdentifier());
  EXPECT_EQ(query["osversion"], ORVDevice::osVersion());
  EXPECT_EQ(query["sdkversion"], ORVRequest::sdkVersion());
  EXPECT_FALSE(query["timestamp"].empty());
  EXPECT_EQ(query["timestamp"].find_first_not_of("0123456789"), std::string::npos) << query["timestamp"];
  // Has to come before the lookup below: operator[] would insert a missing key, and the count
  // would then be 1 whatever the report held.
  EXPECT_EQ(query.count("unknown"), 1u);
  EXPECT_EQ(query["unknown"], "") << "a macro the client does not know is removed";

  EXPECT_EQ(shop->paid, (std::vector<std::pair<std::string, long>>{{"road.plus", 2}}));
  EXPECT_EQ(shop->openTransactionsWhenPaid, 1u) << "the transaction waits for the application";
  const auto payments = store.payments();
  ASSERT_EQ(payments.size(), 1u);
  EXPECT_EQ(payments.front().quantity, 2);
  // The store hears of the finished transaction by a request of its own, which may arrive after
  // the ad server's report, so it is waited for separately.
  ASSERT_TRUE(runMainLoopUntil([&] { return !store.finishedTransactions().empty(); }, kRoadDeadline));
  EXPECT_EQ(store.finishedTransactions(), std::vector<std::string>{payments.front().transaction});
  EXPECT_TRUE(SKPaymentQueue::defaultQueue()->transactions().empty());
  EXPECT_TRUE(ORVPaymentTransactionObserver::sharedInstance()->activeInAppPurchases().empty());
  EXPECT_TRUE(log.contains("In-app purchase conversions will not be reported.")) << "no conversion library here";
  EXPECT_FALSE(shownAlert(*scene.window));

  // The product is known now: a second purchase goes straight to payment.
  const int validations = store.productRequests();
  banner->webView()->stringByEvaluatingJavaScriptFromString("buy();");
  // The first report is still in the server's list, so the second purchase is complete at two.
  // report() would not do here, as it expects exactly one.
  ASSERT_TRUE(
      runMainLoopUntil([&] { return server().requestsTo(kInAppPurchaseReportPath).size() == 2; }, kRoadDeadline));
  EXPECT_EQ(store.productRequests(), validations);
  EXPECT_EQ(store.payments().size(), 2u);
}

TEST_F(InAppPurchaseRoad, ACancelledPaymentIsReportedAsACancelAndFinishedByTheFlow) {
  buy("road.cancelled", "1");
  auto query = report();
  EXPECT_EQ(query["status"], "2");
  EXPECT_EQ(query["sku"], "road.cancelled");
  EXPECT_TRUE(shop->paid.empty());
  EXPECT_EQ(store.payments().size(), 1u);
  // The delegate was never told of a payment, so its finishTransaction() did not run; the empty
  // queue must be the flow's own work.
  EXPECT_TRUE(SKPaymentQueue::defaultQueue()->transactions().empty()) << "the flow finished the failed transaction";
  EXPECT_TRUE(ORVPaymentTransactionObserver::sharedInstance()->activeInAppPurchases().empty());
  EXPECT_FALSE(shownAlert(*scene.window));
}

TEST_F(InAppPurchaseRoad, AProductTheStoreDoesNotSellIsReportedLoggedAndRegretted) {
  buy("road.unknown", "1");
  auto query = report();
  EXPECT_EQ(query["status"], "3");
  EXPECT_TRUE(log.contains(
      "\"road.unknown\" is not a valid product ID or could not be validated. Verify your ad configuration."));
  expectUnavailableProductAlert();
  EXPECT_TRUE(store.payments().empty());
  // The product is remembered as invalid, and the request's delegate is let go once the answer has
  // been handled.
  EXPECT_EQ(ORVPaymentTransactionObserver::sharedInstance()->invalidProducts().count("road.unknown"), 1u);
  EXPECT_TRUE(ORVPaymentTransactionObserver::sharedInstance()->activeProductsRequestDelegates().empty());
}

TEST_F(InAppPurchaseRoad, AnUnreachableStoreMakesTheProductInvalidForNow) {
  // Queued before the purchase so that the product request gets text that does not parse as JSON.
  // The outcome matches an unknown product: status 3 and the same alert.
  store.queueAnswer("/store/products", LoopbackHTTPServer::Response::text("{not json", "application/json"));
  buy("road.plus.later", "1");
  EXPECT_EQ(report()["status"], "3");
  expectUnavailableProductAlert();
}

TEST_F(InAppPurchaseRoad, APurchaseTheApplicationRefusesIsAnErrorAndNeverReachesTheStore) {
  // Set before buy(), since the delegate is asked at the start of the purchase.
  shop->refusedProduct = "road.refused";
  buy("road.refused", "3");
  auto query = report();
  EXPECT_EQ(query["status"], "0");
  // The quantity is reported as the creative asked for it, although nothing was bought.
  EXPECT_EQ(query["quantity"], "3");
  expectUnavailableProductAlert();
  // An absence cannot be waited for, so the main loop runs a little longer to let a stray store
  // request show itself before the counts are checked.
  runMainLoopFor(0.3);
  EXPECT_EQ(store.productRequests(), 0);
  EXPECT_TRUE(store.payments().empty());
}

}  // namespace
