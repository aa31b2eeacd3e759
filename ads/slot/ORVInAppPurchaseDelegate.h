#pragma once
// Receives the in-app purchases that ads offer: the application's own
// object, or the default purchase flow's shared observer.

#include <memory>

class ORVInAppPurchase;

class ORVInAppPurchaseDelegate {
 public:
  virtual ~ORVInAppPurchaseDelegate() = default;
  // Optional: the default ignores the purchase.
  virtual void didReceiveInAppPurchase(const std::shared_ptr<ORVInAppPurchase>& purchase) {}
};
