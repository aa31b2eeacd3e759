#pragma once
// What the default purchase flow hands to the application once the user
// has paid: the product, the quantity and the open payment transaction.
// Main thread.

#include <memory>
#include <string>

#include "ads/slot/ORVDefaultInAppPurchaseDelegate.h"
#include "ads/slot/ORVInAppPurchase.h"
#include "platform/foundation/NSObject.h"
#include "platform/net/SKPaymentTransaction.h"

class ORVDefaultInAppPurchase : public NSObject {
 public:
  ORVDefaultInAppPurchase(std::string productID, long quantity,
                          std::shared_ptr<SKPaymentTransaction> paymentTransaction,
                          std::shared_ptr<ORVInAppPurchase> inAppPurchase)
      : productID_(std::move(productID)),
        quantity_(quantity),
        paymentTransaction_(std::move(paymentTransaction)),
        inAppPurchase_(std::move(inAppPurchase)) {}
  NS_DECLARE_CLASS(ORVDefaultInAppPurchase)

  // The shared observer's flow (ORVPaymentTransactionObserver).
  static void enableDefaultPurchaseFlowWithDelegate(const std::shared_ptr<ORVDefaultInAppPurchaseDelegate>& delegate);
  static void disableDefaultPurchaseFlow();

  const std::string& productID() const { return productID_; }
  long quantity() const { return quantity_; }
  const std::shared_ptr<SKPaymentTransaction>& paymentTransaction() const { return paymentTransaction_; }
  const std::shared_ptr<ORVInAppPurchase>& inAppPurchase() const { return inAppPurchase_; }

  // Once the product is delivered: closes the transaction and reports the
  // success to the ad. Later calls do nothing.
  void finishTransaction();

 private:
  std::string productID_;
  long quantity_;
  std::shared_ptr<SKPaymentTransaction> paymentTransaction_;
  std::shared_ptr<ORVInAppPurchase> inAppPurchase_;
};
