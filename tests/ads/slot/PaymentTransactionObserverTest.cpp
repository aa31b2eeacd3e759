// The default purchase flow's bookkeeping: switching it on and off, which
// purchase a transaction belongs to, and what product validation leaves
// behind.
#include <gtest/gtest.h>

#include "ads/slot/ORVPaymentTransactionObserver.h"
#include "ads/slot/ORVSlot.h"
#include "tests/ads/slot/SlotTestOwner.h"

namespace {

// Exercises the two records the payment observer keeps: the queue of purchases waiting for a
// transaction, and the sets of valid and invalid products. The observer is one shared instance, so
// what a test leaves in it can be seen by the next; the fixture switches the purchase flow off
// after each test, and the tests that enqueue purchases take them out themselves. Shop notes the
// purchases reported as paid.
class Shop : public ORVDefaultInAppPurchaseDelegate {
 public:
  void userDidPayForPurchase(const std::shared_ptr<ORVDefaultInAppPurchase>& purchase) override {
    paid.push_back(purchase);
  }
  std::vector<std::shared_ptr<ORVDefaultInAppPurchase>> paid;
};

std::shared_ptr<ORVInAppPurchase> purchaseOf(const std::string& productID, long quantity, const std::string& tag) {
  auto purchase = std::make_shared<ORVInAppPurchase>();
  purchase->setProductID(productID);
  purchase->setQuantity(quantity);
  // The tag becomes the only reporting template, which sets a queued purchase apart from one made
  // up for an unknown transaction, whose list is empty.
  purchase->setReportingURLStringFormats({tag});
  return purchase;
}

class PaymentTransactionObserver : public ::testing::Test {
 protected:
  // Runs even after a failed assertion, so a flow left on cannot upset the next test's starting
  // state.
  void TearDown() override { observer->disableDefaultPurchaseFlow(); }
  std::shared_ptr<ORVPaymentTransactionObserver> observer = ORVPaymentTransactionObserver::sharedInstance();
};

TEST_F(PaymentTransactionObserver, TheFlowIsSwitchedOnOnceWithADelegateAndOffOnce) {
  ASSERT_FALSE(observer->isDefaultPurchaseFlowEnabled());
  observer->enableDefaultPurchaseFlowWithDelegate(nullptr);
  EXPECT_FALSE(observer->isDefaultPurchaseFlowEnabled());

  auto first = std::make_shared<Shop>();
  auto second = std::make_shared<Shop>();
  // The static calls act on the same shared observer, which is why their effect is read from it
  // below.
  ORVDefaultInAppPurchase::enableDefaultPurchaseFlowWithDelegate(first);
  ORVDefaultInAppPurchase::enableDefaultPurchaseFlowWithDelegate(second);
  EXPECT_TRUE(observer->isDefaultPurchaseFlowEnabled());
  EXPECT_EQ(observer->defaultInAppPurchaseDelegate(), first) << "a second switch-on changes nothing";

  ORVDefaultInAppPurchase::disableDefaultPurchaseFlow();
  EXPECT_FALSE(observer->isDefaultPurchaseFlowEnabled());
  EXPECT_FALSE(observer->defaultInAppPurchaseDelegate());
  // Switching off a flow that is already off has to be harmless, since TearDown does it once more.
  ORVDefaultInAppPurchase::disableDefaultPurchaseFlow();
  EXPECT_FALSE(observer->isDefaultPurchaseFlowEnabled());
}

TEST_F(PaymentTransactionObserver, WhileTheFlowIsOnEverySlotHandsItsPurchasesToTheObserver) {
  auto owner = std::make_shared<SlotTestOwner>();
  auto slot = ORVSlot::initWithFrame(CGRectMake(0, 0, 320, 50));
  owner->own(*slot, owner);
  owner->purchaseDelegate = std::make_shared<ORVInAppPurchaseDelegate>();
  EXPECT_EQ(slot->inAppPurchaseDelegate(), owner->purchaseDelegate);
  auto shop = std::make_shared<Shop>();
  observer->enableDefaultPurchaseFlowWithDelegate(shop);
  // The slot was set up before the flow went on and is not touched again, so it must look its
  // delegate up at each call: the owner's, then the observer, then the owner's once more.
  EXPECT_EQ(slot->inAppPurchaseDelegate(), observer);
  observer->disableDefaultPurchaseFlow();
  EXPECT_EQ(slot->inAppPurchaseDelegate(), owner->purchaseDelegate);
}

TEST_F(PaymentTransactionObserver, TransactionsFindTheirPurchasesInQueueOrderByProductAndQuantity) {
  auto first = purchaseOf("coins.100", 2, "first");
  auto other = purchaseOf("coins.100", 3, "other quantity");
  auto second = purchaseOf("coins.100", 2, "second");
  for (const auto& purchase : {first, other, second}) observer->enqueueInAppPurchase(purchase);
  // A null purchase is ignored, so the count stays at three.
  observer->enqueueInAppPurchase(nullptr);
  ASSERT_EQ(observer->activeInAppPurchases().size(), 3u);

  const SKPaymentTransaction twoCoins(std::make_shared<SKPayment>("coins.100", 2), "t1");
  // Both calls pass the same transaction for a quantity of 2. The first takes the oldest match;
  // with that gone, the second passes over the purchase of 3 and takes the one behind it.
  EXPECT_EQ(observer->dequeueInAppPurchaseForTransaction(twoCoins), first);
  EXPECT_EQ(observer->dequeueInAppPurchaseForTransaction(twoCoins), second);
  EXPECT_EQ(observer->activeInAppPurchases(), std::vector{other});

  // A payment the application made itself: a purchase without templates.
  auto own = observer->dequeueInAppPurchaseForTransaction(twoCoins);
  // Both matches are used up, so this purchase is built from the payment's product and quantity,
  // and the waiting purchase of 3 is left alone.
  EXPECT_EQ(own->productID(), "coins.100");
  EXPECT_EQ(own->quantity(), 2);
  EXPECT_TRUE(own->reportingURLStringFormats().empty());
  EXPECT_EQ(observer->dequeueInAppPurchaseForTransaction(
                SKPaymentTransaction(std::make_shared<SKPayment>("coins.100", 3), "t2")),
            other);
  // The queue has to end empty, because the next test compares its whole contents.
  EXPECT_TRUE(observer->activeInAppPurchases().empty());
}

TEST_F(PaymentTransactionObserver, ATransactionNotYetSettledIsNeitherCompletedNorFinished) {
  auto shop = std::make_shared<Shop>();
  observer->enableDefaultPurchaseFlowWithDelegate(shop);
  auto purchase = purchaseOf("plus.month", 1, "waiting");
  observer->enqueueInAppPurchase(purchase);
  // No state is set on the transaction, so it stays as constructed, which is not settled.
  auto transaction = std::make_shared<SKPaymentTransaction>(std::make_shared<SKPayment>("plus.month", 1), "t3");
  observer->paymentQueueUpdatedTransactions(*SKPaymentQueue::defaultQueue(), {transaction});
  EXPECT_TRUE(shop->paid.empty());
  EXPECT_EQ(observer->activeInAppPurchases(), std::vector{purchase}) << "its purchase still waits";
  // Takes the waiting purchase out of the shared queue, as TearDown asks only for the flow to be
  // switched off.
  observer->dequeueInAppPurchaseForTransaction(*transaction);
}

TEST_F(PaymentTransactionObserver, ValidationResultsAccumulateAndTheLatestWordWins) {
  auto product = [](const char* identifier) { return std::make_shared<SKProduct>(identifier, "", "", "1", "EUR"); };
  observer->updateValidProducts({{"v.a", product("v.a")}, {"v.b", product("v.b")}}, {"v.c"});
  // Before this call v.a and v.b are valid and v.c is invalid. It moves v.c to the valid side and
  // v.a to the invalid one, adds v.d as invalid, and leaves v.b alone because neither argument
  // names it.
  observer->updateValidProducts({{"v.c", product("v.c")}}, {"v.a", "v.d"});
  // Single identifiers are looked up instead of comparing whole sets, so products recorded by
  // other users of the shared observer do not matter.
  EXPECT_EQ(observer->validProductIDs().count("v.a"), 0u);
  EXPECT_EQ(observer->validProductIDs().count("v.b"), 1u);
  EXPECT_EQ(observer->validProductIDs().count("v.c"), 1u);
  EXPECT_EQ(observer->invalidProducts().count("v.a"), 1u);
  EXPECT_EQ(observer->invalidProducts().count("v.c"), 0u);
  EXPECT_EQ(observer->invalidProducts().count("v.d"), 1u);
}

}  // namespace
