#pragma once
// The application's part in the default purchase flow: it delivers what
// the user paid for, and may refuse a purchase before it starts.

#include <memory>
#include <optional>
#include <string>

class ORVDefaultInAppPurchase;

class ORVDefaultInAppPurchaseDelegate {
 public:
  virtual ~ORVDefaultInAppPurchaseDelegate() = default;
  // The user paid: deliver the product, then call finishTransaction on the
  // purchase.
  virtual void userDidPayForPurchase(const std::shared_ptr<ORVDefaultInAppPurchase>& purchase) = 0;
  // Optional: nothing when the application does not decide; false refuses.
  virtual std::optional<bool> shouldStartPurchaseForProductIDQuantity(const std::string& productID, long quantity) {
    return std::nullopt;
  }
};
