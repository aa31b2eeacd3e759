#pragma once
// The default purchase flow, one per process. When the application has
// switched it on, the slots hand their ads' in-app purchases here: the
// product is validated with the store (once per process), paid for through
// the store's payment queue, handed to the application to deliver, and every
// outcome is reported on the purchase.
//
// Main thread: purchases arrive from the slots there, product-request
// completions are posted to the main queue and the payment queue calls its
// observers there.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ads/slot/ORVDefaultInAppPurchase.h"
#include "ads/slot/ORVDefaultInAppPurchaseDelegate.h"
#include "ads/slot/ORVInAppPurchase.h"
#include "ads/slot/ORVProductsRequestDelegate.h"
#include "platform/foundation/NSObject.h"
#include "platform/net/SKPaymentQueue.h"

inline constexpr const char kORVUnavailableProductAlertTitle[] = "Whoops!";
inline constexpr const char kORVUnavailableProductAlertMessage[] = "Sorry, the product is currently unavailable.";

class ORVPaymentTransactionObserver : public NSObject,
                                      public SKPaymentTransactionObserver,
                                      public ORVInAppPurchaseDelegate {
 public:
  using ValidProducts = ORVProductsRequestDelegate::ValidProducts;
  using ValidationCompletion =
      std::function<void(const ValidProducts& validProducts, const std::set<std::string>& invalidProductIDs)>;

  NS_DECLARE_CLASS(ORVPaymentTransactionObserver)
  static std::shared_ptr<ORVPaymentTransactionObserver> sharedInstance();

  bool isDefaultPurchaseFlowEnabled() const { return defaultPurchaseFlowEnabled_; }
  const std::shared_ptr<ORVDefaultInAppPurchaseDelegate>& defaultInAppPurchaseDelegate() const {
    return defaultInAppPurchaseDelegate_;
  }
  const std::set<std::shared_ptr<ORVProductsRequestDelegate>>& activeProductsRequestDelegates() const {
    return activeProductsRequestDelegates_;
  }
  const std::vector<std::shared_ptr<ORVInAppPurchase>>& activeInAppPurchases() const { return activeInAppPurchases_; }
  const std::set<std::string>& invalidProducts() const { return invalidProducts_; }
  const ValidProducts& validProductIDs() const { return validProductIDs_; }

  // Only with a delegate and while the flow is off; otherwise nothing.
  void enableDefaultPurchaseFlowWithDelegate(const std::shared_ptr<ORVDefaultInAppPurchaseDelegate>& delegate);
  // Only while the flow is on.
  void disableDefaultPurchaseFlow();

  // The default flow's entry.
  void didReceiveInAppPurchase(const std::shared_ptr<ORVInAppPurchase>& purchase) override;

  void validateProductIDs(const std::set<std::string>& productIDs, ValidationCompletion completion);
  void updateValidProducts(const ValidProducts& validProducts, const std::set<std::string>& invalidProductIDs);
  void purchaseProduct(const SKProduct& product, const std::shared_ptr<ORVInAppPurchase>& purchase);
  void enqueueInAppPurchase(const std::shared_ptr<ORVInAppPurchase>& purchase);
  // The first queued purchase of the transaction's product and quantity, or
  // a new purchase of them (without reporting templates) when none is
  // queued: one the application started itself.
  std::shared_ptr<ORVInAppPurchase> dequeueInAppPurchaseForTransaction(const SKPaymentTransaction& transaction);

  void paymentQueueUpdatedTransactions(SKPaymentQueue& queue,
                                       const std::vector<std::shared_ptr<SKPaymentTransaction>>& transactions) override;
  void completeTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction);
  void failedTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction);

  // The "Whoops!" alert, over the key window.
  void notifyUserOfUnavailableProduct() const;

 private:
  void purchaseValidatedProduct(const std::string& productID, const std::shared_ptr<ORVInAppPurchase>& purchase);

  bool defaultPurchaseFlowEnabled_ = false;
  std::shared_ptr<ORVDefaultInAppPurchaseDelegate> defaultInAppPurchaseDelegate_;
  std::set<std::shared_ptr<ORVProductsRequestDelegate>> activeProductsRequestDelegates_;
  std::vector<std::shared_ptr<ORVInAppPurchase>> activeInAppPurchases_;
  std::set<std::string> invalidProducts_;
  ValidProducts validProductIDs_;
};
