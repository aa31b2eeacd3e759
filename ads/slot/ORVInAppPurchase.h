#pragma once
// An in-app purchase of the application's own product that an ad offers,
// and the object that receives it. Only what the slot hands on is here.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"

class ORVInAppPurchase : public NSObject {
 public:
  NS_DECLARE_CLASS(ORVInAppPurchase)
  const std::optional<std::string>& productID() const { return productID_; }
  void setProductID(std::optional<std::string> productID) { productID_ = std::move(productID); }

 private:
  std::optional<std::string> productID_;
};

class ORVInAppPurchaseDelegate {
 public:
  virtual ~ORVInAppPurchaseDelegate() = default;
  // Optional: the default ignores the purchase.
  virtual void didReceiveInAppPurchase(const std::shared_ptr<ORVInAppPurchase>& purchase) {}
};
