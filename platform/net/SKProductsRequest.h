#pragma once
// Asks the store service (internal/StoreService.h) which of some product
// identifiers it sells. The request keeps itself alive while it runs; the
// delegate is held weakly and hears the outcome on the main thread, unless
// the request was cancelled first.
//
// The store's answer is not trusted: products the request did not ask
// about, or without an identifier, are left out; an identifier neither
// sold nor named invalid counts as invalid.

#include <memory>
#include <set>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/net/SKProductsRequestDelegate.h"
#include "platform/net/SKProductsResponse.h"

class SKProductsRequest : public NSObject {
 public:
  explicit SKProductsRequest(std::set<std::string> productIdentifiers)
      : productIdentifiers_(std::move(productIdentifiers)) {}
  NS_DECLARE_CLASS(SKProductsRequest)

  const std::set<std::string>& productIdentifiers() const { return productIdentifiers_; }
  std::shared_ptr<SKProductsRequestDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SKProductsRequestDelegate>& delegate) { delegate_ = delegate; }

  // Once; later calls do nothing.
  void start();
  void cancel() { cancelled_ = true; }

 private:
  void answered(const std::shared_ptr<NSDictionary>& answer, const NSErrorPtr& error);
  std::shared_ptr<SKProductsResponse> responseFrom(const NSDictionary& answer) const;

  std::set<std::string> productIdentifiers_;
  std::weak_ptr<SKProductsRequestDelegate> delegate_;
  bool started_ = false;
  bool cancelled_ = false;
};
