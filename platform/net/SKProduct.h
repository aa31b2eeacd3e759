#pragma once
// A product of the application's own that the store sells, as the store
// service described it when it was asked about the product.

#include <string>

#include "platform/foundation/NSObject.h"

class SKProduct : public NSObject {
 public:
  SKProduct(std::string productIdentifier, std::string localizedTitle, std::string localizedDescription,
            std::string price, std::string currencyCode)
      : productIdentifier_(std::move(productIdentifier)),
        localizedTitle_(std::move(localizedTitle)),
        localizedDescription_(std::move(localizedDescription)),
        price_(std::move(price)),
        currencyCode_(std::move(currencyCode)) {}
  NS_DECLARE_CLASS(SKProduct)

  const std::string& productIdentifier() const { return productIdentifier_; }
  const std::string& localizedTitle() const { return localizedTitle_; }
  const std::string& localizedDescription() const { return localizedDescription_; }
  // The price of one item as decimal text ("0.99") in the currency.
  const std::string& price() const { return price_; }
  const std::string& currencyCode() const { return currencyCode_; }

 private:
  std::string productIdentifier_;
  std::string localizedTitle_;
  std::string localizedDescription_;
  std::string price_;
  std::string currencyCode_;
};
