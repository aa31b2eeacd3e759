/*
 * Holds a product identifier and an item count, fixed after construction in the base type and
 * changeable in the mutable subclass. Neither type checks its values; the payment queue refuses a
 * quantity below 1 when it submits the payment.
 */
#pragma once
// A request to buy some items of one product.

#include <memory>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/net/SKProduct.h"

class SKPayment : public NSObject {
 public:
  SKPayment(std::string productIdentifier, long quantity)
      : productIdentifier_(std::move(productIdentifier)), quantity_(quantity) {}
  NS_DECLARE_CLASS(SKPayment)
  // One item of the product.
  static std::shared_ptr<SKPayment> paymentWithProduct(const SKProduct& product) {
    return std::make_shared<SKPayment>(product.productIdentifier(), 1);
  }

  const std::string& productIdentifier() const { return productIdentifier_; }
  long quantity() const { return quantity_; }

 protected:
  // Protected rather than private so that the mutable subclass can write both fields.
  std::string productIdentifier_;
  long quantity_;
};

// Adds setters only, so it can be passed wherever an SKPayment is expected.
class SKMutablePayment : public SKPayment {
 public:
  using SKPayment::SKPayment;
  NS_DECLARE_CLASS(SKMutablePayment)
  static std::shared_ptr<SKMutablePayment> paymentWithProduct(const SKProduct& product) {
    return std::make_shared<SKMutablePayment>(product.productIdentifier(), 1);
  }

  void setProductIdentifier(std::string productIdentifier) { productIdentifier_ = std::move(productIdentifier); }
  void setQuantity(long quantity) { quantity_ = quantity; }
};
