#pragma once
// The store's answer about some products: those it sells, and the
// identifiers it does not know.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/net/SKProduct.h"

class SKProductsResponse : public NSObject {
 public:
  SKProductsResponse(std::vector<std::shared_ptr<SKProduct>> products,
                     std::vector<std::string> invalidProductIdentifiers)
      : products_(std::move(products)), invalidProductIdentifiers_(std::move(invalidProductIdentifiers)) {}
  NS_DECLARE_CLASS(SKProductsResponse)

  const std::vector<std::shared_ptr<SKProduct>>& products() const { return products_; }
  const std::vector<std::string>& invalidProductIdentifiers() const { return invalidProductIdentifiers_; }

 private:
  std::vector<std::shared_ptr<SKProduct>> products_;
  std::vector<std::string> invalidProductIdentifiers_;
};
